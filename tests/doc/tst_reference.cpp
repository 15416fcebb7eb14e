// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The QML reference against the type descriptions of the built modules: every
// property, signal and method that QML tooling sees must be described, with
// its type and whether it is read-only, and nothing that the module lacks.
#include "typedescriptions.h"

#include <QFile>
#include <QTest>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QList<QList<QByteArray>> qmldirLines(const QString &moduleDir)
{
    QList<QList<QByteArray>> lines;
    for (const QByteArray &line : readFile(moduleDir + "/qmldir").split('\n'))
        lines << line.simplified().split(' ');
    return lines;
}

// The type description that a module's qmldir names; empty when it names none.
QString typeInfoOf(const QString &moduleDir)
{
    for (const QList<QByteArray> &words : qmldirLines(moduleDir)) {
        if (words.size() == 2 && words.at(0) == "typeinfo")
            return moduleDir + '/' + QString::fromUtf8(words.at(1));
    }
    return {};
}

// The types a module's qmldir exports as QML files ("<Type> <version> <file>.qml",
// not its internal ones), which a type description does not list.
QStringList componentsOf(const QString &moduleDir)
{
    QStringList components;
    for (const QList<QByteArray> &words : qmldirLines(moduleDir)) {
        if (words.size() == 3 && words.at(0) != "internal" && words.at(2).endsWith(".qml"))
            components << QString::fromUtf8(words.at(0));
    }
    return components;
}

struct Module
{
    QString name;
    // GPISimulator gains its type description separately.
    bool needsTypeInfo;
};

const Module kModules[] = {{"GPIEnumerator", true}, {"GPISimulator", false}};

} // namespace

class tst_Reference : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void describesEveryMember_data();
    void describesEveryMember();
    void describesNothingMore_data();
    void describesNothingMore();
    void reportsWhatIsUndescribed_data();
    void reportsWhatIsUndescribed();

private:
    struct Types
    {
        QmlTypes offered;
        QmlTypes described;
        QStringList components;
    };
    QMap<QString, Types> m_modules;
};

void tst_Reference::initTestCase()
{
    const QByteArray index = readFile(GPI_REFERENCE_INDEX);
    QVERIFY2(!index.isEmpty(), "no reference index at " GPI_REFERENCE_INDEX);
    for (const Module &module : kModules) {
        const QString moduleDir = QStringLiteral(GPI_QML_DIR "/") + module.name;
        const QString typeInfo = typeInfoOf(moduleDir);
        if (typeInfo.isEmpty()) {
            QVERIFY2(!module.needsTypeInfo, qPrintable(module.name + " names no typeinfo"));
            qInfo("%s has no type description: not checked", qPrintable(module.name));
            continue;
        }
        const QByteArray qmltypes = readFile(typeInfo);
        QVERIFY2(!qmltypes.isEmpty(), qPrintable("cannot read " + typeInfo));
        QString error;
        Types types;
        types.offered = typesOfQmlTypes(qmltypes, &error);
        QVERIFY2(error.isEmpty(), qPrintable(typeInfo + ": " + error));
        // Qt 6's type registrar lists private slots too, though QML cannot call
        // them: the inputs' reaction to their events is no member to describe.
        for (QmlMembers &members : types.offered)
            members.methods.remove(QStringLiteral("OnEvent"));
        types.described = typesOfReference(index, module.name, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        types.components = componentsOf(moduleDir);
        m_modules.insert(module.name, types);
    }
}

void tst_Reference::describesEveryMember_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("type");
    for (auto it = m_modules.cbegin(); it != m_modules.cend(); ++it) {
        for (const QString &type : it->offered.keys() + it->components)
            QTest::newRow(qPrintable(it.key() + '.' + type)) << it.key() << type;
    }
}

void tst_Reference::describesEveryMember()
{
    QFETCH(QString, module);
    QFETCH(QString, type);
    const Types &types = m_modules[module];
    QVERIFY2(types.described.contains(type), "the type has no page in the reference");
    QVERIFY2(!types.described[type].isAbstract, "described as abstract but has a QML name");
    // A QML file's members are in no type description to compare with.
    if (types.components.contains(type))
        return;
    const QStringList missing = undescribedMembers(types.offered[type], types.described[type]);
    QVERIFY2(missing.isEmpty(), qPrintable("not described: " + missing.join(QLatin1String("; "))));
}

void tst_Reference::describesNothingMore_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("type");
    for (auto it = m_modules.cbegin(); it != m_modules.cend(); ++it) {
        for (const QString &type : it->described.keys()) {
            // Abstract types are checked through the types that inherit them.
            if (!it->described[type].isAbstract)
                QTest::newRow(qPrintable(it.key() + '.' + type)) << it.key() << type;
        }
    }
}

void tst_Reference::describesNothingMore()
{
    QFETCH(QString, module);
    QFETCH(QString, type);
    const Types &types = m_modules[module];
    if (types.components.contains(type))
        return;
    QVERIFY2(types.offered.contains(type), "the module exports no type of this name");
    const QStringList stale = staleMembers(types.offered[type], types.described[type]);
    QVERIFY2(stale.isEmpty(), qPrintable("not in the module: " + stale.join(QLatin1String("; "))));
}

void tst_Reference::reportsWhatIsUndescribed_data()
{
    QTest::addColumn<QString>("qmltypes");
    QTest::newRow("Qt 5 dump") << "lamps-qt5.qmltypes";
    QTest::newRow("Qt 6 registrar") << "lamps-qt6.qmltypes";
}

// A reference that leaves members out is caught, in either form of type
// description, and what QObject adds is not asked for.
void tst_Reference::reportsWhatIsUndescribed()
{
    QFETCH(QString, qmltypes);
    QString error;
    const QmlTypes offered = typesOfQmlTypes(readFile(QFINDTESTDATA("data/" + qmltypes)), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QmlTypes described =
        typesOfReference(readFile(QFINDTESTDATA("data/lamps.index")), "Lamps", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(offered.keys(), QStringList{"Lamp"});
    QCOMPARE(described.keys(), (QStringList{"CBase", "Lamp"}));

    const QStringList expected = {
        "method pulse", "property level: read-only, described as writable", "signal initComplete"};
    QCOMPARE(undescribedMembers(offered["Lamp"], described["Lamp"]), expected);
    QCOMPARE(staleMembers(offered["Lamp"], described["Lamp"]), QStringList());
}

QTEST_GUILESS_MAIN(tst_Reference)
#include "tst_reference.moc"
