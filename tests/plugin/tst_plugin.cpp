// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The plug-in as the QML engine loads it, from the built module folder.
#include "gpitestfixture.h"
#include "plugin/gpiqmltypes.h"
#include "qmltypeid.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQml>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Tests the built plug-in from the outside: its metadata and single instance, the types it
// registers, the objects QML makes of them, its exported symbols, and the description files beside
// it. One table of QML name, C++ class and GPI kind drives most tests, and its order is itself
// checked against the registration. Objects are made from short QML texts in a fresh engine, with
// the module folder as import path. The fixture is started before each test function and looks for
// leaks after it, so engines and objects are kept local to the function.
struct Registered
{
    const char *qmlName;
    const char *className;
    // The kind of GPI that the test server offers when this type is tested. For the list it is the
    // kind to be listed, since the list has no kind of its own.
    GpiType type;
};

// In registration order.
const Registered kTypes[] = {
#define GPI_ROW(className, qmlName, gpiType) {#qmlName, #className, gpiType},
    GPI_QML_TYPES(GPI_ROW)
#undef GPI_ROW
};

// Goes by the class name because the GPI kind cannot decide: the list's row has the same kind as
// the output bool's.
bool isList(const Registered &type)
{
    return std::strcmp(type.className, "CGPIList") == 0;
}

// Compiles the QML text and creates its root object, which the caller owns. On a compile error it
// returns null and leaves the reason in *errors. The object needs the engine while it lives, so
// callers declare the engine first and it is destroyed last.
std::unique_ptr<QObject> create(QQmlEngine &engine, const QByteArray &qml, QString *errors)
{
    QQmlComponent component(&engine);
    // A local URL keeps the load synchronous.
    component.setData(qml, QUrl::fromLocalFile(QDir::current().absoluteFilePath("inline.qml")));
    *errors = component.errorString();
    // As the load is synchronous, the component is either ready or in error by now; there is no
    // loading state to wait for.
    if (!component.isReady())
        return nullptr;
    return std::unique_ptr<QObject>(component.create());
}

} // namespace

class tst_Plugin : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each data row, not just around each function, so
    // every row starts with a fresh fixture.
    void init() { m_fixture.start(); }
    void cleanup() { m_fixture.verifyNoLeaks(); }

    void metadata()
    {
        QPluginLoader loader(GPI_PLUGIN_FILE);
        // Read from the file without creating the plug-in's instance, so this also works if the
        // library could not be loaded.
        const QJsonObject metaData = loader.metaData();
        QCOMPARE(metaData.value("className").toString(), QString("CGPIEnumeratorPlugin"));
        QCOMPARE(metaData.value("IID").toString(), QString(QQmlExtensionInterface_iid));
        QCOMPARE(metaData.value("MetaData").toObject(), QJsonObject());
    }

    // Qt's loader refuses a plug-in built with a later Qt than the host's
    // (a later minor release): the version it reads from the library is that
    // of the Qt the build was configured with (0x050b03 for the console
    // application's 5.11.3), which is also the Qt this test runs against.
    void metadataVersion()
    {
        const QStringList parts = QString(GPI_QT_VERSION).split('.');
        QCOMPARE(parts.size(), 3);
        const int configured =
            (parts.at(0).toInt() << 16) | (parts.at(1).toInt() << 8) | parts.at(2).toInt();
        QPluginLoader loader(GPI_PLUGIN_FILE);
        const QJsonValue version = loader.metaData().value("version");
        QVERIFY(version.isDouble());
        // Qt 5.11 writes its patch release too; later ones leave it 0.
        const int written = version.toInt();
        QCOMPARE(QString::number(written >> 8, 16), QString::number(configured >> 8, 16));
        QVERIFY2((written & 0xff) == 0 || written == configured,
                 qPrintable(QString::number(written, 16)));
        QCOMPARE(QString(qVersion()), QString(GPI_QT_VERSION));
    }

    void oneInstance()
    {
        QLibrary library(GPI_PLUGIN_FILE);
        // Resolves the entry point by hand to get the instance without QPluginLoader, which is
        // then compared with the loader's.
        const auto instance =
            reinterpret_cast<QObject *(*)()>(library.resolve("qt_plugin_instance"));
        QVERIFY2(instance, qPrintable(library.errorString()));
        QObject *plugin = instance();
        QVERIFY(plugin);
        // Two calls must give the same pointer, because the plug-in object is a singleton within
        // the loaded library.
        QCOMPARE(instance(), plugin);
        QPluginLoader loader(GPI_PLUGIN_FILE);
        QCOMPARE(loader.instance(), plugin);
        QVERIFY(qobject_cast<QQmlExtensionPlugin *>(plugin));
        // The plug-in itself offers QML nothing.
        const QMetaObject *meta = plugin->metaObject();
        QCOMPARE(meta->className(), "CGPIEnumeratorPlugin");
        // The count includes inherited members and the offset is the index of the first own one.
        // Equal values mean that the class adds none: with 1 inherited property and none added,
        // both are 1.
        QCOMPARE(meta->propertyCount(), meta->propertyOffset());
        QCOMPARE(meta->methodCount(), meta->methodOffset());
    }

    void registersInOrder_data()
    {
        QTest::addColumn<QByteArray>("uri");
        QTest::addColumn<bool>("imported");
        QTest::newRow("any URI, directly") << QByteArray("Some.Other.Uri") << false;
        // Through its qmldir the engine registers the module once, by the
        // plug-in, and nothing else registers it beside.
        QTest::newRow("the module, imported") << QByteArray("GPIEnumerator") << true;
    }
    void registersInOrder()
    {
        QFETCH(QByteArray, uri);
        QFETCH(bool, imported);
        QQmlEngine engine;
        // Lets the engine find the module's folder; only the imported row depends on it.
        engine.addImportPath(GPI_QML_DIR);
        if (!imported) {
            QPluginLoader loader(GPI_PLUGIN_FILE);
            auto *plugin = qobject_cast<QQmlExtensionPlugin *>(loader.instance());
            QVERIFY(plugin);
            // Calls the registration directly, without a qmldir, so the types must appear under
            // whatever URI is passed in.
            plugin->registerTypes(uri.constData());
        }
        QString errors;
        // Creating one object makes the engine process the import. In the imported row the plug-in
        // registers its types only then, so the ids must not be asked for earlier.
        QVERIFY2(create(engine, "import " + uri + " 1.0\nGPIAutoDetect {}", &errors),
                 qPrintable(errors));
        // qmlTypeId returns -1 for an unknown type. Starting from -1 makes the first comparison
        // reject a missing type as well, and the later ones reject it in any case.
        int previous = -1;
        for (const Registered &type : kTypes) {
            const int id = qmlTypeId(uri.constData(), 1, 0, type.qmlName);
            // Ids grow with each registration, so a strictly rising sequence proves the order of
            // the table. Two types registered the other way round would give a smaller id at the
            // second.
            QVERIFY2(id > previous, type.qmlName);
            // Only version 1.0 may be registered, so the same name under 2.0 has to be unknown.
            QCOMPARE(qmlTypeId(uri.constData(), 2, 0, type.qmlName), -1);
            previous = id;
        }
    }

    void createsEachType_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kTypes)); ++i)
            QTest::newRow(kTypes[i].qmlName) << i;
    }
    void createsEachType()
    {
        QFETCH(int, index);
        const Registered &type = kTypes[index];
        // The server holds this one GPI, named G and of the kind under test, so both the name
        // lookup and the listing have exactly one answer.
        m_fixture.server().addGpi("G", type.type);
        QQmlEngine engine;
        engine.addImportPath(GPI_QML_DIR);
        QString errors;
        // The list is bound by the kind it shows, the others by the name of a GPI. The sensor's
        // text, for example, becomes GPISensor { name: "G" }.
        const QByteArray binding =
            isList(type) ? "type: \"" + gpiTypeName(type.type).toLatin1() + "\"" : "name: \"G\"";
        const QByteArray qml =
            QByteArray("import GPIEnumerator 1.0\n") + type.qmlName + " { " + binding + " }";
        // Declared after the engine, so it is destroyed before it, also when a failed check
        // returns early.
        std::unique_ptr<QObject> object = create(engine, qml, &errors);
        QVERIFY2(object, qPrintable(errors));
        QCOMPARE(object->metaObject()->className(), type.className);
        // The work the binding started reaches the server.
        if (isList(type)) {
            // The answer arrives asynchronously; the macro runs the event loop and compares again
            // until it matches or its time is up.
            QTRY_COMPARE(object->property("list").toStringList(), QStringList{"G"});
            return;
        }
        QTRY_COMPARE(object->property("name").toString(), QString("G"));
        // Compared without retrying, so validity has to be in place by the time the name reads G.
        QCOMPARE(object->property("isValid").toInt(), 1);
    }

    void basesNotCreatable_data()
    {
        QTest::addColumn<QByteArray>("name");
        for (const char *base : {"CGPIBase", "CGPIInputTypeBase", "CGPIOutputTypeBase"}) {
            QTest::newRow(base) << QByteArray(base);
            // Nor under the names the registered types have, without the prefix.
            QTest::newRow(base + 1) << QByteArray(base + 1);
        }
    }
    void basesNotCreatable()
    {
        QFETCH(QByteArray, name);
        QQmlEngine engine;
        engine.addImportPath(GPI_QML_DIR);
        QString errors;
        QVERIFY(!create(engine, "import GPIEnumerator 1.0\n" + name + " {}", &errors));
        // Checks the reason as well, since a module that could not be imported would also yield no
        // object and let the test pass for nothing.
        QVERIFY2(errors.contains("is not a type"), qPrintable(errors));
    }

    // Qt Quick Designer's library: each type of the module's list has one
    // entry, under its family, and the bindings the entry puts into a form
    // make a valid object of that type.
    void designerEntries_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kTypes)); ++i)
            QTest::newRow(kTypes[i].qmlName) << i;
    }
    void designerEntries()
    {
        QFETCH(int, index);
        const Registered &type = kTypes[index];
        QFile qmldir(QString(GPI_QML_DIR) + "/GPIEnumerator/qmldir");
        QVERIFY(qmldir.open(QIODevice::ReadOnly));
        QVERIFY(qmldir.readAll().split('\n').contains("designersupported"));
        QFile file(QString(GPI_QML_DIR) + "/GPIEnumerator/designer/gpienumerator.metainfo");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString metaInfo = QString::fromUtf8(file.readAll());
        const QStringList entries = metaInfo.split(QRegularExpression("\\n    Type \\{")).mid(1);
        QCOMPARE(entries.size(), int(std::size(kTypes)));
        const QString typeName = QString("name: \"GPIEnumerator.%1\"\n").arg(type.qmlName);
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const QString &e) { return e.contains(typeName); });
        QVERIFY(entry != entries.end());
        QVERIFY(entry->contains("requiredImport: \"GPIEnumerator\""));
        // Its icons ship with the module; a non-visual type stays off the form.
        const QRegularExpression icon("(icon|libraryIcon): \"([^\"]+)\"");
        int icons = 0;
        for (auto it = icon.globalMatch(*entry); it.hasNext(); ++icons) {
            const QString path = it.next().captured(2);
            QVERIFY2(QFile::exists(QString(GPI_QML_DIR) + "/GPIEnumerator/designer/" + path),
                     qPrintable(path));
        }
        QCOMPARE(icons, 2);
        QVERIFY(entry->contains("canBeDroppedInFormEditor: false"));
        const char *category = isList(type)            ? "Enumeration"
                               : gpiIsInput(type.type) ? "Inputs"
                                                       : "Outputs";
        QVERIFY(entry->contains(QString("category: \"GPIEnumerator - %1\"").arg(category)));
        // What a state output gives its GPI once found.
        QCOMPARE(entry->contains("Property { name: \"state\""),
                 !isList(type) && gpiIsStateOutput(type.type));
        QByteArray bindings;
        const QRegularExpression property(
            "Property \\{ name: \"(\\w+)\"; type: \"\\w+\"; value: ([^}]+) \\}");
        for (auto it = property.globalMatch(*entry); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            bindings += match.captured(1).toLatin1() + ": " + match.captured(2).toLatin1() + "; ";
        }
        QVERIFY(!bindings.isEmpty());
        QQmlEngine engine;
        engine.addImportPath(GPI_QML_DIR);
        QString errors;
        const QByteArray qml =
            QByteArray("import GPIEnumerator 1.0\n") + type.qmlName + " { " + bindings + "}";
        std::unique_ptr<QObject> object = create(engine, qml, &errors);
        QVERIFY2(object, qPrintable(errors + qml));
        QCOMPARE(object->metaObject()->className(), type.className);
        // The list's `type` starts a fetch in the module's own pool, which the
        // fixture cannot wait for: it completes before the object goes, so
        // that the object's last server reference goes with it.
        if (isList(type)) {
            QSignalSpy listed(object.get(), SIGNAL(initListComplete()));
            QVERIFY(listed.count() > 0 || listed.wait(10000));
        }
    }

    // Everything else stays inside the module, so that nothing of it can clash
    // with or be bound to a symbol of the host or of another plug-in.
    void exportsOnlyEntryPoints()
    {
#ifdef GPI_EXPORTS_CHECKED_BY_HOST
        QSKIP("The build machine's nm cannot run here: the plugin_exports test checks them");
#endif
        QProcess nm;
        nm.start(GPI_NM, {"-D", "--defined-only", "--format=posix", GPI_PLUGIN_FILE});
        QVERIFY2(nm.waitForFinished(), qPrintable(nm.errorString()));
        QCOMPARE(nm.exitCode(), 0);
        // A local entry of the dynamic table (lower-case type) binds nothing:
        // the linker leaves some where a library linked before the module's
        // own code defines the same vague-linkage symbol.
        static const QRegularExpression exportedSymbol("^(\\S+) [A-Zu] ");
        QStringList exported;
        for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
            const QRegularExpressionMatch match = exportedSymbol.match(QString::fromLatin1(line));
            if (match.hasMatch())
                exported << match.captured(1);
        }
        exported.sort();
        // Qt 6 versions the name of the metadata entry point.
        const char *metadataEntry =
            QT_VERSION_MAJOR >= 6 ? "qt_plugin_query_metadata_v2" : "qt_plugin_query_metadata";
        QCOMPARE(exported, (QStringList{"qt_plugin_instance", metadataEntry}));
    }

    // The type description generated with the module names every type and
    // hides the internal reactions.
    void typeInfo()
    {
#ifdef GPI_NO_TYPEINFO
        QSKIP("A cross build has no plugins.qmltypes: the dumper runs only where the module does");
#endif
        QFile file(QString(GPI_QML_DIR) + "/GPIEnumerator/plugins.qmltypes");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString types = QString::fromUtf8(file.readAll());
        const QStringList components = types.split("Component {");
        for (const Registered &type : kTypes) {
            const QString name = QString("name: \"%1\"\n").arg(type.className);
            const auto component = std::find_if(components.begin(), components.end(),
                                                [&](const QString &c) { return c.contains(name); });
            QVERIFY2(component != components.end(), type.className);
            // Qt 6 qualifies an export with the module's URI.
            const QRegularExpression exports(
                QString("exports: \\[\"(GPIEnumerator/)?%1 1.0\"\\]").arg(type.qmlName));
            QVERIFY2(component->contains("prototype: ") && component->contains(exports),
                     type.qmlName);
            // Qt 5's qmllint looks GPIInputBool.Ready up on the type itself.
            if (QT_VERSION_MAJOR < 6)
                QVERIFY2(component->contains("name: \"Status\""), type.qmlName);
        }
        // Every type's status, by the enumeration's keys in their order.
        const QRegularExpression status(
            "Enum \\{\\s*name: \"Status\"[^}]*\"Null\"[^}]*\"Loading\"[^}]*\"Ready\""
            "[^}]*\"NotFound\"[^}]*\"NoServer\"[^}]*\"Error\"");
        QVERIFY2(types.contains(status), "the Status enumeration");
        QVERIFY(!types.contains("handleInitComplete"));
        // Qt 6's generator lists private slots too, though the engine offers
        // QML none of them.
        if (QT_VERSION_MAJOR < 6)
            QVERIFY(!types.contains("OnEvent"));
    }

private:
    // Shared by the test functions, so GPIs added by one row must not survive the restart in
    // init() for the next.
    GpiTestFixture m_fixture;
};

// Runs with a QCoreApplication, so no display is needed, while the event loop that the retrying
// checks rely on is still there.
QTEST_GUILESS_MAIN(tst_Plugin)
#include "tst_plugin.moc"
