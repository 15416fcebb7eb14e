// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Two copies of the simulator's library in one process, as two files: the
// second to serve is refused, once and loudly, so that an application never
// plays the GPIs of one copy while its GPI objects look at the other's.
#include "contract/gpiinterfaces.h"

#include <QtTest>

namespace {

using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, LPVOID *);

QStringList g_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "GPISimulator") == 0)
        g_warnings << message;
}

// Asks a copy for its class object, as the port asks a listed server.
HRESULT classObject(QLibrary &library)
{
    const auto entry = reinterpret_cast<DllGetClassObjectFn>(library.resolve("DllGetClassObject"));
    if (!entry)
        return E_FAIL;
    IUnknown *factory = nullptr;
    const HRESULT hr =
        entry(CLSID_GpiEnumerator, IID_IClassFactory, reinterpret_cast<LPVOID *>(&factory));
    if (factory)
        factory->Release();
    return SUCCEEDED(hr) && !factory ? E_POINTER : hr;
}

} // namespace

class tst_SimCopies : public QObject
{
    Q_OBJECT

private slots:
    void secondCopyIsRefused();
};

void tst_SimCopies::secondCopyIsRefused()
{
    const QFileInfo original(QStringLiteral(GPISIM_FILE));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copyPath = dir.filePath(QStringLiteral("gpisimcopy.") + original.suffix());
    QVERIFY(QFile::copy(original.filePath(), copyPath));

    QLibrary first(original.filePath());
    QLibrary second(copyPath);
    QVERIFY2(first.load(), qPrintable(first.errorString()));
    QVERIFY2(second.load(), qPrintable(second.errorString()));

    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    const HRESULT firstResult = classObject(first);
    const HRESULT refused = classObject(second);
    const HRESULT refusedAgain = classObject(second);
    const HRESULT firstAgain = classObject(first);
    qInstallMessageHandler(previous);

    QCOMPARE(firstResult, S_OK);
    QCOMPARE(refused, CLASS_E_CLASSNOTAVAILABLE);
    QCOMPARE(refusedAgain, CLASS_E_CLASSNOTAVAILABLE);
    QCOMPARE(firstAgain, S_OK);
    QCOMPARE(g_warnings.size(), 1);
    const QString warning = g_warnings.first();
    QVERIFY2(warning.contains(original.fileName()) &&
                 warning.contains(QFileInfo(copyPath).fileName()),
             qPrintable(warning));
    QVERIFY2(warning.indexOf(original.fileName()) < warning.indexOf(QStringLiteral("gpisimcopy")),
             qPrintable("the copy that serves comes first: " + warning));
}

QTEST_GUILESS_MAIN(tst_SimCopies)
#include "tst_simcopies.moc"
