// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// What QML writes while an output's lookup runs: announced at once, read as
// written, and made on the GPI the lookup ends with, never on the one left.
#include "childprocess.h"
#include "core/gpipool.h"
#include "gpitestfixture.h"
#include "outputs/autodetect.h"
#include "outputs/inputcommand.h"
#include "outputs/outputbool.h"
#include "outputs/outputcommand.h"
#include "outputs/outputhandle.h"
#include "outputs/outputtext.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

enum class Kind
{
    Bool,
    Command,
    InputCommand,
    AutoDetect,
    Handle,
    Text
};

enum class Write
{
    State,
    StateTwice, // 1, then 5: the last one counts
    Pulse,      // made as asked, however long the lookup takes
    Value,
    Text,
    Line // qSetOutputText
};

enum class During
{
    Rename, // to another GPI
    Reset,  // name = "": the same GPI set up again (a display blanked again)
    Retry   // retry(): the committed name looked up again
};

GpiType typeOf(Kind kind)
{
    const GpiType types[] = {GPIT_OutputBool, GPIT_OutputCommand, GPIT_InputCommand,
                             GPIT_AutoDetect, GPIT_OutputHandle,  GPIT_OutputText};
    return types[int(kind)];
}

std::unique_ptr<CGPIBase> make(Kind kind)
{
    switch (kind) {
    case Kind::Bool:
        return std::make_unique<CGPIOutputBool>();
    case Kind::Command:
        return std::make_unique<CGPIOutputCommand>();
    case Kind::InputCommand:
        return std::make_unique<CGPIInputCommand>();
    case Kind::AutoDetect:
        return std::make_unique<CGPIAutoDetect>();
    case Kind::Handle:
        return std::make_unique<CGPIOutputHandle>();
    case Kind::Text:
        break;
    }
    return std::make_unique<CGPIOutputText>();
}

// The displays are 2 x 8: three lines of nine characters.
const QString kBlank(9, QLatin1Char(' '));
const QString kWrittenText = QStringLiteral("AB       \n") + kBlank + "\n" + kBlank + "\n";
const QString kWrittenLine = QStringLiteral("    Y    ");

const char *methodOf(Write write)
{
    switch (write) {
    case Write::State:
    case Write::StateTwice:
        return "SetState";
    case Write::Pulse:
        return "Pulse";
    case Write::Value:
        return "SetValue";
    case Write::Text:
    case Write::Line:
        break;
    }
    return "WriteText";
}

const char *notifyOf(Write write)
{
    switch (write) {
    case Write::Value:
        return SIGNAL(valueChanged());
    case Write::Text:
    case Write::Line:
        return SIGNAL(textChanged());
    default:
        return SIGNAL(stateChanged());
    }
}

// Announcements the write makes at once.
int announced(Write write)
{
    switch (write) {
    case Write::StateTwice:
        return 2;
    case Write::Pulse:
        return 0;
    default:
        return 1;
    }
}

void make(QObject &object, Write write)
{
    switch (write) {
    case Write::State:
        object.setProperty("state", 1);
        break;
    case Write::StateTwice:
        object.setProperty("state", 1);
        object.setProperty("state", 5);
        break;
    case Write::Pulse:
        QMetaObject::invokeMethod(&object, "pulseState", Q_ARG(int, 60000));
        break;
    case Write::Value:
        object.setProperty("value", 0.5f);
        break;
    case Write::Text:
        object.setProperty("text", kWrittenText);
        break;
    case Write::Line:
        QMetaObject::invokeMethod(&object, "qSetOutputText", Q_ARG(int, 0), Q_ARG(int, 4),
                                  Q_ARG(QString, QStringLiteral("Y")));
        break;
    }
}

// What the object reads once the write was made, as text.
QString expectedRead(Write write)
{
    switch (write) {
    case Write::State:
        return "1";
    case Write::StateTwice:
        return "5";
    case Write::Pulse:
        return "0";
    case Write::Value:
        return "0.5";
    case Write::Text:
        return kWrittenText;
    case Write::Line:
        break;
    }
    return kWrittenLine + "\n" + kBlank + "\n" + kBlank + "\n";
}

QString read(QObject &object, Kind kind)
{
    if (kind == Kind::Handle)
        return QString::number(object.property("value").toDouble());
    return object.property(kind == Kind::Text ? "text" : "state").toString();
}

// One step of a script that QML plays on an object: "state N", "pulse N",
// "value F", "text S" (S on the first line, the others blank), "line L P S"
// (qSetOutputText), "texts N" (N whole texts, the last "N-1"), "sleep MS",
// and "pulsing", where the server's GPI "Old" starts reading 1 as a pulse
// runs (the fake server leaves a pulsed state alone).
void play(QObject &object, FakeGpiServer &server, const QStringList &script)
{
    const auto textOf = [](const QString &first) {
        return first.leftJustified(9) + "\n" + kBlank + "\n" + kBlank + "\n";
    };
    for (const QString &step : script) {
        const QStringList words = step.split(' ');
        const QString &what = words.first();
        if (what == "state")
            object.setProperty("state", words.at(1).toInt());
        else if (what == "pulse")
            QMetaObject::invokeMethod(&object, "pulseState", Q_ARG(int, words.at(1).toInt()));
        else if (what == "value")
            object.setProperty("value", words.at(1).toFloat());
        else if (what == "text")
            object.setProperty("text", textOf(words.at(1)));
        else if (what == "line")
            QMetaObject::invokeMethod(&object, "qSetOutputText", Q_ARG(int, words.at(1).toInt()),
                                      Q_ARG(int, words.at(2).toInt()), Q_ARG(QString, words.at(3)));
        else if (what == "texts")
            for (int i = 0; i < words.at(1).toInt(); ++i)
                object.setProperty("text", textOf(QString::number(i)));
        else if (what == "sleep")
            QTest::qSleep(words.at(1).toInt());
        else if (what == "pulsing")
            server.modify("Old", [](FakeGpi &gpi) { gpi.state = 1; });
        else
            QFAIL(qPrintable("no such step: " + step));
    }
}

// The writes that reached a GPI, in order: "SetState(1)", "WriteText(0,4,Y)".
QStringList writesOn(const FakeGpiServer &server, const QString &gpi)
{
    QStringList writes;
    for (const FakeGpiCall &call : server.calls()) {
        if (call.gpi != gpi ||
            !QStringList{"SetState", "Pulse", "SetValue", "WriteText"}.contains(call.method))
            continue;
        QStringList args;
        for (const QVariant &arg : call.args)
            args << arg.toString();
        writes << call.method + "(" + args.join(',') + ")";
    }
    return writes;
}

// What the display is given when it is blanked, line by line.
QStringList blanking()
{
    QStringList writes;
    for (int line = 0; line < 3; ++line)
        writes << QStringLiteral("WriteText(%1,0,%2)").arg(line).arg(kBlank);
    return writes;
}

// What QML writes while the lookup runs, in the tests where the object goes.
QStringList meanwhileOf(Kind kind)
{
    switch (kind) {
    case Kind::Handle:
        return {"value 0.5"};
    case Kind::Text:
        return {"text AB"};
    default:
        return {"state 1", "pulse 50"};
    }
}

// What "New" receives from the set-up, then from the writes of meanwhileOf().
QStringList madeOnNew(Kind kind)
{
    switch (kind) {
    case Kind::Handle:
        return {"SetValue(0)", "SetValue(50)"};
    case Kind::Text:
        return blanking() + QStringList{"WriteText(0,0,AB)"};
    default:
        return {"SetState(1)", "Pulse(50)"};
    }
}

void addGpis(FakeGpiServer &server, Kind kind, const QStringList &names)
{
    for (const QString &name : names) {
        FakeGpi gpi;
        gpi.name = name;
        gpi.type = typeOf(kind);
        gpi.textLines = 2;
        gpi.textChars = 8;
        server.addGpi(gpi);
    }
}

// The child of quitWithHeldWrites(). Its server is never destroyed, so that
// it can be asked once the process has ended the plug-in's pool.
FakeGpiServer *g_quitServer = nullptr;

void printWritesOnNew()
{
    std::printf("writes: %s\n", qPrintable(writesOn(*g_quitServer, "New").join(';')));
    std::fflush(stdout);
}

void releaseLookups()
{
    g_quitServer->release("FindGpi");
}

// QML writes while the lookup of "New" runs, then main returns: with the
// object left alive, destroyed, with the lookup hung for good, or with a
// rename to "Other" waiting.
int runQuitChild(Kind kind, const QString &how)
{
    // Before the pool's exit is set up, so that it runs after that exit.
    std::atexit(&printWritesOnNew);
    g_quitServer = new FakeGpiServer;
    addGpis(*g_quitServer, kind, {"Old", "New", "Other"});
    CGPIBase *object = make(kind).release();
    if (!commitName(*object, "Old"))
        return 2;
    // Before the object holds anything: post routines run last added first,
    // so this one comes after the object's, as its application goes.
    if (how != "hung")
        qAddPostRoutine(&releaseLookups);
    g_quitServer->hold("FindGpi");
    object->setName("New");
    if (!g_quitServer->waitUntilHeld("FindGpi"))
        return 3;
    play(*object, *g_quitServer, meanwhileOf(kind));
    if (how == "renamed")
        object->setName("Other");
    g_quitServer->clearCalls();
    if (how == "destroyed")
        delete object;
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(During)

class tst_WritesDuringLookup : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_fixture.start(); }
    void cleanup()
    {
        server().release("FindGpi");
        server().release("GetRange");
        server().release("GetSize");
        m_fixture.verifyNoLeaks();
    }

    void write_data();
    void write();
    void sequence_data();
    void sequence();
    void objectGoes_data();
    void objectGoes();
    void quitWithHeldWrites_data();
    void quitWithHeldWrites();

private:
    FakeGpiServer &server() { return m_fixture.server(); }
    GpiTestFixture m_fixture;
};

void tst_WritesDuringLookup::write_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Write>("write");
    QTest::addColumn<During>("during");
    const struct
    {
        const char *tag;
        Kind kind;
        Write write;
        During during;
    } rows[] = {
        {"bool, state, rename", Kind::Bool, Write::State, During::Rename},
        {"bool, last of two states, rename", Kind::Bool, Write::StateTwice, During::Rename},
        {"bool, pulse, rename", Kind::Bool, Write::Pulse, During::Rename},
        {"command, state, rename", Kind::Command, Write::State, During::Rename},
        {"input command, state, rename", Kind::InputCommand, Write::State, During::Rename},
        {"auto-detect, state, rename", Kind::AutoDetect, Write::State, During::Rename},
        {"handle, value, rename", Kind::Handle, Write::Value, During::Rename},
        {"handle, value, set-up again", Kind::Handle, Write::Value, During::Reset},
        {"text, text, rename", Kind::Text, Write::Text, During::Rename},
        {"text, line, rename", Kind::Text, Write::Line, During::Rename},
        {"text, text, blanked again", Kind::Text, Write::Text, During::Reset},
        {"text, line, blanked again", Kind::Text, Write::Line, During::Reset},
    };
    for (const auto &row : rows)
        QTest::newRow(row.tag) << row.kind << row.write << row.during;
}

void tst_WritesDuringLookup::write()
{
    QFETCH(Kind, kind);
    QFETCH(Write, write);
    QFETCH(During, during);
    FakeGpiServer &server = this->server();
    for (const char *name : {"Old", "New"}) {
        FakeGpi gpi;
        gpi.name = QLatin1String(name);
        gpi.type = typeOf(kind);
        gpi.textLines = 2;
        gpi.textChars = 8;
        // Another range, so that a value is scaled for the GPI it reaches.
        gpi.rangeMax = gpi.name == "New" ? 1000 : 100;
        server.addGpi(gpi);
    }
    auto object = make(kind);
    QVERIFY(commitName(*object, "Old"));
    // A display that shows something the blanking takes away.
    if (kind == Kind::Text)
        object->setProperty("text", QString(9, 'X') + "\n" + kBlank + "\n" + kBlank + "\n");

    const QString gate = during == During::Rename ? "FindGpi"
                         : kind == Kind::Handle   ? "GetRange"
                                                  : "GetSize";
    server.hold(gate);
    object->setName(during == During::Rename ? "New" : "");
    QVERIFY(server.waitUntilHeld(gate));
    const QString method = QLatin1String(methodOf(write));
    const int writesOnOld = server.callCount(method, "Old");

    QSignalSpy announcements(object.get(), notifyOf(write));
    make(*object, write);
    QCOMPARE(announcements.count(), announced(write));
    QCOMPARE(read(*object, kind), expectedRead(write));
    QCOMPARE(server.callCount(method, "Old"), writesOnOld);

    QSignalSpy done(object.get(), &CGPIBase::initComplete);
    server.release(gate);
    QVERIFY(done.wait());
    QCOMPARE(read(*object, kind), expectedRead(write));
    if (kind != Kind::Text && kind != Kind::Handle)
        QCOMPARE(announcements.count(), announced(write));

    const QString target = during == During::Rename ? "New" : "Old";
    if (during == During::Rename)
        QCOMPARE(server.callCount(method, "Old"), writesOnOld);
    switch (write) {
    case Write::State:
    case Write::StateTwice:
        QCOMPARE(QString::number(server.outputState(target)), expectedRead(write));
        break;
    case Write::Pulse:
        QCOMPARE(server.pulses(target), QList<int>{60000});
        break;
    case Write::Value:
        QCOMPARE(server.handleValue(target), target == "New" ? 500 : 50);
        break;
    case Write::Text:
    case Write::Line: {
        // The display shows what `text` reads, the last line aside.
        QStringList lines = expectedRead(write).split('\n');
        lines.removeLast();
        QCOMPARE(server.display(target).mid(0, 2), lines.mid(0, 2));
        break;
    }
    }
}

void tst_WritesDuringLookup::sequence_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("before"); // played on "Old" before the lookup
    QTest::addColumn<During>("during");
    QTest::addColumn<QStringList>("meanwhile"); // played while it runs
    // The writes that the GPI the lookup ends with receives once it is
    // released, and what the object reads then.
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QString>("reads");

    const QString ab = QStringLiteral("AB       \n") + kBlank + "\n" + kBlank + "\n";
    const QStringList none;
    // A held pulse is made as QML asked for it, in the server's unit.
    QTest::newRow("pulse 50, 60 ms before the swap")
        << Kind::Bool << none << During::Rename << QStringList{"pulse 50", "sleep 60"}
        << QStringList{"Pulse(50)"} << "0";
    QTest::newRow("pulse 0") << Kind::Bool << none << During::Rename << QStringList{"pulse 0"}
                             << QStringList{"Pulse(0)"} << "0";
    QTest::newRow("pulse -1") << Kind::Bool << none << During::Rename << QStringList{"pulse -1"}
                              << QStringList{"Pulse(-1)"} << "0";
    QTest::newRow("pulse 1000, 50 ms before the swap")
        << Kind::Bool << none << During::Rename << QStringList{"pulse 1000", "sleep 50"}
        << QStringList{"Pulse(1000)"} << "0";
    // A pulse still running at the rename is not carried: the new GPI gets
    // the state QML set.
    QTest::newRow("pulse running at the rename")
        << Kind::Bool << QStringList{"pulse 1000", "pulsing"} << During::Rename << none << none
        << "0";
    // Held writes keep their order across kinds.
    QTest::newRow("state 1, pulse, state 0")
        << Kind::Bool << none << During::Rename << QStringList{"state 1", "pulse 50", "state 0"}
        << QStringList{"SetState(1)", "Pulse(50)", "SetState(0)"} << "0";
    // A whole text replaces those held before it.
    QTest::newRow("10000 texts") << Kind::Text << none << During::Rename
                                 << QStringList{"texts 10000"}
                                 << blanking() + QStringList{"WriteText(0,0,9999)"}
                                 << QString("9999     \n" + kBlank + "\n" + kBlank + "\n");
    // A retry of the same name leaves the GPI as QML last wrote it.
    QTest::newRow("retry, handle at 0.7")
        << Kind::Handle << QStringList{"value 0.7"} << During::Retry << none
        << QStringList{"SetValue(70)"} << "0.7";
    QTest::newRow("retry, display written")
        << Kind::Text << QStringList{"text AB"} << During::Retry << none
        << QStringList{"WriteText(0,0,AB       )", "WriteText(1,0," + kBlank + ")",
                       "WriteText(2,0," + kBlank + ")"}
        << ab;
    QTest::newRow("retry, display written, a line meanwhile")
        << Kind::Text << QStringList{"text AB"} << During::Retry << QStringList{"line 0 4 Y"}
        << QStringList{"WriteText(0,0,AB       )", "WriteText(1,0," + kBlank + ")",
                       "WriteText(2,0," + kBlank + ")", "WriteText(0,4,Y)"}
        << QString("AB  Y    \n" + kBlank + "\n" + kBlank + "\n");
}

void tst_WritesDuringLookup::sequence()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, before);
    QFETCH(During, during);
    QFETCH(QStringList, meanwhile);
    QFETCH(QStringList, writes);
    QFETCH(QString, reads);
    FakeGpiServer &server = this->server();
    addGpis(server, kind, {"Old", "New"});
    auto object = make(kind);
    QVERIFY(commitName(*object, "Old"));
    play(*object, server, before);

    server.hold("FindGpi");
    if (during == During::Retry)
        object->retry();
    else
        object->setName("New");
    QVERIFY(server.waitUntilHeld("FindGpi"));
    play(*object, server, meanwhile);
    const QString target = during == During::Retry ? "Old" : "New";
    server.clearCalls();
    QSignalSpy done(object.get(), &CGPIBase::initComplete);
    server.release("FindGpi");
    QVERIFY(done.wait());
    QCOMPARE(writesOn(server, target), writes);
    QCOMPARE(read(*object, kind), reads);
}

void tst_WritesDuringLookup::objectGoes_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("returned"); // the lookup's work, when the object goes
    QTest::newRow("bool, lookup running") << Kind::Bool << false;
    QTest::newRow("bool, lookup returned") << Kind::Bool << true;
    QTest::newRow("handle, lookup running") << Kind::Handle << false;
    QTest::newRow("text, lookup returned") << Kind::Text << true;
}

// Writes held when the object goes are still made, on the pool, on the GPI
// the lookup ends with.
void tst_WritesDuringLookup::objectGoes()
{
    QFETCH(Kind, kind);
    QFETCH(bool, returned);
    FakeGpiServer &server = this->server();
    addGpis(server, kind, {"Old", "New"});
    auto object = make(kind);
    QVERIFY(commitName(*object, "Old"));
    server.hold("FindGpi");
    object->setName("New");
    QVERIFY(server.waitUntilHeld("FindGpi"));
    play(*object, server, meanwhileOf(kind));
    server.clearCalls();
    // No event is processed from here: the completion never reaches the
    // object.
    if (returned) {
        server.release("FindGpi");
        GpiPool::pool()->waitForDone();
    }
    object.reset();
    server.release("FindGpi");
    GpiPool::pool()->waitForDone();
    QCOMPARE(writesOn(server, "New"), madeOnNew(kind));
}

void tst_WritesDuringLookup::quitWithHeldWrites_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("writes"); // on "New"
    QTest::addColumn<QString>("named");      // in the one warning; empty: none
    QTest::newRow("bool, left alive") << Kind::Bool << "alive" << madeOnNew(Kind::Bool) << "";
    QTest::newRow("handle, destroyed")
        << Kind::Handle << "destroyed" << madeOnNew(Kind::Handle) << "";
    QTest::newRow("text, left alive") << Kind::Text << "alive" << madeOnNew(Kind::Text) << "";
    QTest::newRow("bool, lookup hung") << Kind::Bool << "hung" << QStringList() << "\"New\"";
    QTest::newRow("bool, a rename waits")
        << Kind::Bool << "renamed" << QStringList() << "\"Other\"";
}

// As the application quits, a write held is made if its lookup completes
// within the pool's exit grace, and otherwise named in one warning.
void tst_WritesDuringLookup::quitWithHeldWrites()
{
    QFETCH(Kind, kind);
    QFETCH(QString, how);
    QFETCH(QStringList, writes);
    QFETCH(QString, named);
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // The child leaves its server, and a hung lookup, to the end of the process.
    QProcessEnvironment environment = environmentWithoutLeakCheck();
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--quit-child"), QString::number(int(kind)), how});
    QVERIFY2(child.waitForStarted(kChildStartMs), qPrintable(child.errorString()));
    // A safety net for a child that never ends, not a measurement.
    QVERIFY2(child.waitForFinished(60000), "the process did not end");
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, qPrintable(errors));
    // Windows ends the lines of a text stream with a carriage return too.
    const QString output =
        QString::fromLocal8Bit(child.readAllStandardOutput()).remove(QLatin1Char('\r'));
    QVERIFY2(output.contains("writes: " + writes.join(';') + "\n"), qPrintable(output));
    const QString warning = QStringLiteral("not made before exit");
    QCOMPARE(errors.count(warning), named.isEmpty() ? 0 : 1);
    if (!named.isEmpty())
        QVERIFY2(errors.contains("Writes held for 1 GPI object(s) not made before exit, the first "
                                 "for " +
                                 named),
                 qPrintable(errors));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 3 && qstrcmp(argv[1], "--quit-child") == 0) {
        QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
        return runQuitChild(Kind(QByteArray(argv[2]).toInt()), QString::fromLatin1(argv[3]));
    }
    tst_WritesDuringLookup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_writesduringlookup.moc"
