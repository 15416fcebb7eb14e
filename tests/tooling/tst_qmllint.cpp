// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// qmllint over the project's QML: no report on the demo, the simulator's QML
// and the QML tests, and a report for each wrong name in data/.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

constexpr int kQtMajor = QT_VERSION_MAJOR;

struct Report
{
    int line = 0;
    int column = 0;
    QString message;
};

struct Lint
{
    bool crashed = false;
    int exitCode = 0;
    QString output;
    QList<Report> reports;
};

QStringList arguments(const QString &file)
{
    QStringList args{"-I", GPI_QML_DIR};
    if (kQtMajor < 6) {
        // 5.15 checks only with --check-unqualified, does not search Qt's own
        // import directory, and does not follow QtQuick's `depends QtQml`: the
        // QtQml types (QtObject, Connections, Component, ListModel) are given
        // as the engine has them, built in.
        const QString qtQml = GPI_QT_QML_DIR;
        args << "--check-unqualified"
             << "-I" << qtQml << "-i" << qtQml + "/QtQml/plugins.qmltypes"
             << "-i" << qtQml + "/QtQml/Models.2/plugins.qmltypes";
    } else {
        args << "--json"
             << "-";
    }
    return args << file;
}

// Qt 5 prints "Warning: <message> at <line>:<column>" (some without a place),
// each followed by the source line and a marker, which are no reports.
QList<Report> textReports(const QString &output)
{
    static const QRegularExpression report(
        "^(?:Warning|warning|Error): (.*?)(?: at (\\d+):(\\d+)\\.?)?$");
    static const QRegularExpression syntax("^.*:(\\d+) : (.*)$");
    QList<Report> reports;
    for (const QString &line : output.split('\n')) {
        QRegularExpressionMatch match = report.match(line);
        if (match.hasMatch()) {
            reports.append(
                {match.captured(2).toInt(), match.captured(3).toInt(), match.captured(1)});
        } else if ((match = syntax.match(line)).hasMatch()) {
            reports.append({match.captured(1).toInt(), 0, match.captured(2)});
        }
    }
    return reports;
}

// Qt 6 writes JSON; its "info" entries (hints, unused imports) are no reports.
QList<Report> jsonReports(const QString &output)
{
    QList<Report> reports;
    const QJsonArray files = QJsonDocument::fromJson(output.toUtf8())["files"].toArray();
    for (const QJsonValue &file : files) {
        for (const QJsonValue &warning : file["warnings"].toArray()) {
            if (warning["type"].toString() == "info")
                continue;
            reports.append({warning["line"].toInt(), warning["column"].toInt(),
                            warning["message"].toString()});
        }
    }
    return reports;
}

Lint lint(const QString &file)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(GPI_QMLLINT, arguments(file));
    Lint result;
    if (!process.waitForFinished(120000)) {
        result.crashed = true;
        result.output = process.errorString();
        return result;
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAll());
    result.reports = kQtMajor < 6 ? textReports(result.output) : jsonReports(result.output);
    return result;
}

// The identifier that starts at a report's place.
QString identifierAt(const QString &file, const Report &report)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly) || report.line < 1 || report.column < 1)
        return QString();
    const QStringList lines = QString::fromUtf8(source.readAll()).split('\n');
    if (report.line > lines.size())
        return QString();
    static const QRegularExpression identifier("^\\w+");
    return identifier.match(lines.at(report.line - 1).mid(report.column - 1)).captured();
}

// What the host puts into the root context is unqualified to any linter.
bool isContextProperty(const QString &file, const Report &report, const QStringList &names)
{
    return report.message.compare("unqualified access", Qt::CaseInsensitive) == 0 &&
           names.contains(identifierAt(file, report));
}

// Qt 6.4's qmllint does not let a delegate see the ids of its document, which
// the engine does.
bool isDocumentId(const QString &file, const Report &report)
{
    if (kQtMajor < 6 || report.message.compare("unqualified access", Qt::CaseInsensitive) != 0)
        return false;
    const QString name = identifierAt(file, report);
    QFile source(file);
    if (name.isEmpty() || !source.open(QIODevice::ReadOnly))
        return false;
    const QRegularExpression id("\\bid: *" + name + "\\b");
    return id.match(QString::fromUtf8(source.readAll())).hasMatch();
}

// Reports that say only what the linter cannot know. Qt 5.15 has no type for
// a basic-type property declared in QML, nor for one of type var, and of a
// string or a list it knows only `length`; it looks the values of an enumeration up on
// the type named alone, not on the types it derives from, which the engine
// does (GPIInputBool.Ready is CGPIBase's). Qt 6.4 does not see that a string list, a map or a
// primitive becomes a JavaScript array, object or value in QML, and its own type information
// declares Qt.callLater a property.
bool isToolGap(const Report &report)
{
    static const QRegularExpression qt5(
        "^Type of property \"\\w+\" not found$|^Type \"var\" of member \"\\w+\" not found$|"
        "^\"\\w+\" is a (string|list)\\. You cannot access |"
        "^Property \"(Null|Loading|Ready|NotFound|NoServer|Error)\" not found on type "
        "\"CGPI\\w+\"$");
    static const QRegularExpression qt6(
        "^Property \"\\w+\" not found on type \"(QStringList|QVariantMap|QJSPrimitiveValue)\"$|"
        "^Property \"callLater\" is a QJSValue property\\.");
    return (kQtMajor < 6 ? qt5 : qt6).match(report.message).hasMatch();
}

QString describe(const QString &file, const QList<Report> &reports)
{
    QString text;
    for (const Report &report : reports)
        text += QString("\n%1:%2:%3: %4")
                    .arg(file)
                    .arg(report.line)
                    .arg(report.column)
                    .arg(report.message);
    return text;
}

} // namespace

class tst_QmlLint : public QObject
{
    Q_OBJECT

private slots:
    void noReports_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("contextProperties");
        const struct
        {
            const char *root;
            const char *folder;
            QStringList contextProperties;
        } folders[] = {
            // A delegate's model data are context properties too: Qt 5.11
            // has no required properties.
            {GPI_SOURCE_DIR, "demo/qml", {"demo", "line"}},
            // A module's own files are read where its qmldir and type
            // description are, in the build tree.
            {GPI_QML_DIR, "GPISimulator", {"modelData"}},
            {GPI_SOURCE_DIR, "tests/qml", {}},
            {GPI_SOURCE_DIR, "tests/qml/leak", {"probe"}},
            {GPI_SOURCE_DIR, "tests/qmlfake", {"FakeServer"}},
            {GPI_SOURCE_DIR, "tests/sim/inprocess", {}},
        };
        for (const auto &folder : folders) {
            const QDir dir(QString(folder.root) + "/" + folder.folder);
            for (const QString &name : dir.entryList({"*.qml"}, QDir::Files, QDir::Name)) {
                QTest::newRow(qPrintable(QString(folder.folder) + "/" + name))
                    << dir.filePath(name) << folder.contextProperties;
            }
        }
        // The type descriptions as a linter reads them: a member of every
        // property's value.
        QTest::newRow("every property's type")
            << QString(GPI_DATA_DIR) + "/everytype.qml" << QStringList();
    }
    void noReports()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, contextProperties);
        const Lint result = lint(file);
        if (result.crashed && kQtMajor < 6)
            QSKIP("qmllint 5.15 crashes on this file (Qt 6's checks it)");
        QVERIFY2(!result.crashed, qPrintable(result.output));
        QList<Report> reports;
        for (const Report &report : result.reports) {
            if (!isContextProperty(file, report, contextProperties) && !isToolGap(report) &&
                !isDocumentId(file, report))
                reports.append(report);
        }
        QVERIFY2(reports.isEmpty(), qPrintable(describe(file, reports)));
        // A failure always comes with a report.
        QVERIFY2(result.exitCode == 0 || !result.reports.isEmpty(), qPrintable(result.output));
    }

    // Each file holds one mistake, on the line that names it.
    void reportsWrongName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("sinceMajor");
        QTest::newRow("property read") << "readproperty.qml" << 10 << "stat" << 5;
        QTest::newRow("signal handler") << "handler.qml" << 9 << "onStateChange" << 5;
        QTest::newRow("simulator method") << "simulatormethod.qml" << 8 << "pres" << 5;
        QTest::newRow("property binding") << "binding.qml" << 7 << "nme" << 6;
    }
    void reportsWrongName()
    {
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(QString, name);
        QFETCH(int, sinceMajor);
        if (kQtMajor < sinceMajor)
            QSKIP("This qmllint does not check bindings against the type's properties");
        const QString path = QString(GPI_DATA_DIR) + "/" + file;
        const Lint result = lint(path);
        QVERIFY2(!result.crashed, qPrintable(result.output));
        QCOMPARE(result.reports.size(), 1);
        QCOMPARE(result.reports.first().line, line);
        QVERIFY2(result.reports.first().message.contains('"' + name + '"'),
                 qPrintable(describe(path, result.reports)));
        QVERIFY(result.exitCode != 0 || kQtMajor < 6);
    }
};

QTEST_GUILESS_MAIN(tst_QmlLint)
#include "tst_qmllint.moc"
