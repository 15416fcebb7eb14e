// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The GPISimulator import registers the simulator for as long as the engine
// that imported it lives, and what it handed out outlives the registration.
#include "contract/gpiinterfaces.h"
#include "contract/gpitype.h"
#include "leakcounters.h"

#include <QtQml>
#include <QtTest>

#include <memory>

namespace {

// Asks COM for the enumerator's class object and returns just the result code, so a caller can
// tell S_OK from REGDB_E_CLASSNOTREG. The factory reference is dropped at once, so the probe
// itself keeps nothing alive.
HRESULT registeredFactory()
{
    IUnknown *factory = nullptr;
    const HRESULT hr = CoGetClassObject(CLSID_GpiEnumerator, CLSCTX_INPROC_SERVER, nullptr,
                                        IID_IClassFactory, reinterpret_cast<LPVOID *>(&factory));
    if (factory)
        factory->Release();
    return hr;
}

} // namespace

class tst_EngineRegistration : public QObject
{
    Q_OBJECT

private slots:
    // A client in the apartment where the simulator registers its class.
    void init() { QCOMPARE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
    void cleanup() { CoUninitialize(); }
    void registrationLastsAsLongAsTheEngine();
};

void tst_EngineRegistration::registrationLastsAsLongAsTheEngine()
{
    QCOMPARE(registeredFactory(), REGDB_E_CLASSNOTREG);

    IGpiEnumerator *enumerator = nullptr;
    // Once the simulator's GPIs, which own their events, exist.
    long handles = 0;
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(GPI_QML_DIR));
        QQmlComponent component(&engine);
        component.setData("import QtQml 2.0\nimport GPISimulator 1.0\nQtObject {}", QUrl());
        const std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(registeredFactory(), S_OK);
        QCOMPARE(CoCreateInstance(CLSID_GpiEnumerator, nullptr, CLSCTX_ALL, IID_IGpiEnumerator,
                                  reinterpret_cast<LPVOID *>(&enumerator)),
                 S_OK);
        handles = LeakCounters::openHandles();
    }
    QCOMPARE(registeredFactory(), REGDB_E_CLASSNOTREG);

    const QString name = QStringLiteral("Tally");
    BSTR bstr =
        SysAllocStringLen(reinterpret_cast<const OLECHAR *>(name.utf16()), UINT(name.size()));
    int type = -1;
    int valid = 0;
    QCOMPARE(enumerator->FindGpi(bstr, &type, &valid), S_OK);
    SysFreeString(bstr);
    QCOMPARE(type, int(GPIT_OutputBool));
    QCOMPARE(valid, 1);
    enumerator->Release();
    QCOMPARE(LeakCounters::openHandles(), handles);
}

QTEST_GUILESS_MAIN(tst_EngineRegistration)
#include "tst_engineregistration.moc"
