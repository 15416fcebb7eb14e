// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Every server method the plug-in calls, failing with and without writing its
// out-parameters, against the object type that calls it: the object neither
// crashes nor leaks, and shows the failure only as QML may see it.
#include "gpitestfixture.h"
#include "gpitesttypes.h"
#include "leakcounters.h"
#include "signalspy.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The objects under test are the table's families: a type is met by its
// family's rows. A state output is the bool output's base on another GPI
// type (the same calls, less the pulse), so the bool output's rows cover it.
using Kind = TestFamily;

// What QML and the server show of one object, after its set-up and after one
// change of the hardware (inputs) or one write from QML (outputs).
struct Outcome
{
    int valid;               // isValid after the set-up
    QString log;             // the creation's log line ("" for none)
    int handles;             // event handles the object holds: its waiter runs
    int setUpSignals;        // value notifications during the set-up
    QVariant before;         // the value QML reads after the set-up
    QVariant after;          // ... and after the change or write
    int emitted;             // value notifications for the change or write
    QString extra;           // the LED name (InputBool) or what the server shows (outputs)
    CGPIBase::Status status; // after the set-up
};

const QString kOk = QStringLiteral("Creation succeeded");
const QString kFailed = QStringLiteral("Creation failed");

// The text lines as the plug-in holds them, blanks trimmed, with the counts.
QString textState(const CGPIOutputText &text)
{
    QStringList lines = text.text().split(QLatin1Char('\n'));
    lines.removeLast();
    for (QString &line : lines)
        line = line.trimmed();
    return QStringLiteral("%1x%2:%3")
        .arg(text.countLines())
        .arg(text.countChars())
        .arg(lines.join(QLatin1Char('|')));
}

QString joined(const QList<int> &values)
{
    QStringList texts;
    for (int value : values)
        texts << QString::number(value);
    return QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(FakeGpiServer::OutParams)

class tst_Faults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void matrix_data();
    void matrix();

private:
    // The object under test, how to set it up, change or write it, and read it.
    struct Subject
    {
        std::unique_ptr<CGPIBase> object;
        QString gpi;                    // its GPI's name ("" for the list)
        QString reactionCall;           // the server call its event reaction makes
        std::function<void()> exercise; // one change of the hardware or one write
        std::function<QVariant()> read;
        std::function<QString()> extra;
    };
    Subject subject(Kind kind);

    FakeGpiServer &server() { return m_fixture.server(); }
    GpiTestFixture m_fixture;
    // Objects a faulty server handed out with a failure code: never ours.
    int m_leftByServer = 0;
    long m_bstrsLeftByServer = 0;
};

void tst_Faults::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=true"));
    GpiLog::capture();
}

void tst_Faults::init()
{
    m_fixture.start();
    FakeGpiServer &server = this->server();

    FakeGpi in;
    in.name = QStringLiteral("In");
    in.type = GPIT_InputBool;
    in.first = 3;
    in.second = 2;
    in.state = 1;
    in.ledName = QStringLiteral("Led");
    server.addGpi(in);
    server.addGpi(QStringLiteral("Fader"), GPIT_InputHandle);
    server.setRange(QStringLiteral("Fader"), 0, 1000);
    server.setHandleValue(QStringLiteral("Fader"), 250, false);
    server.addGpi(QStringLiteral("Jog"), GPIT_InputWheel);
    server.modify(QStringLiteral("Jog"), [](FakeGpi &g) {
        g.first = 10;
        g.second = 4;
    });
    server.addGpi(QStringLiteral("Temp"), GPIT_Sensor);
    server.setSensorRange(QStringLiteral("Temp"), -20.0, 80.0);
    server.setSensorValue(QStringLiteral("Temp"), 30.0, false);
    server.addGpi(QStringLiteral("Out"), GPIT_OutputBool);
    server.modify(QStringLiteral("Out"), [](FakeGpi &g) { g.state = 1; });
    server.addGpi(QStringLiteral("Level"), GPIT_OutputHandle);
    server.setRange(QStringLiteral("Level"), 0, 100, 1);
    server.addGpi(QStringLiteral("Lcd"), GPIT_OutputText);
    server.setTextSize(QStringLiteral("Lcd"), 2, 20);

    GpiLog::take();
}

void tst_Faults::cleanup()
{
    const int leftByServer = std::exchange(m_leftByServer, 0);
    m_fixture.verifyNoLeaks(leftByServer, std::exchange(m_bstrsLeftByServer, 0));
}

tst_Faults::Subject tst_Faults::subject(Kind kind)
{
    FakeGpiServer &server = this->server();
    Subject s;
    switch (kind) {
    case Kind::StateOutput:
        qFatal("the bool output's rows cover a state output");
    case Kind::StateInput: {
        auto *input = new CGPIInputBool;
        s.object.reset(input);
        s.gpi = QStringLiteral("In");
        s.reactionCall = QStringLiteral("GetCounts");
        s.exercise = [&server] { server.toggle(QStringLiteral("In")); };
        s.read = [input] { return QVariant(input->state()); };
        s.extra = [input] { return input->properLEDGPIName(); };
        break;
    }
    case Kind::HandleInput: {
        auto *input = new CGPIInputHandle;
        s.object.reset(input);
        s.gpi = QStringLiteral("Fader");
        s.exercise = [&server] { server.setHandleValue(QStringLiteral("Fader"), 500); };
        s.read = [input] { return QVariant(double(input->value())); };
        break;
    }
    case Kind::WheelInput: {
        auto *input = new CGPIInputWheel;
        s.object.reset(input);
        s.gpi = QStringLiteral("Jog");
        s.reactionCall = QStringLiteral("GetCounts");
        s.exercise = [&server] { server.turnWheel(QStringLiteral("Jog"), 5); };
        s.read = [input] { return QVariant(input->state()); };
        break;
    }
    case Kind::Sensor: {
        auto *input = new CGPISensor;
        s.object.reset(input);
        s.gpi = QStringLiteral("Temp");
        s.exercise = [&server] { server.setSensorValue(QStringLiteral("Temp"), 55.0); };
        s.read = [input] { return QVariant(input->value()); };
        break;
    }
    case Kind::BoolOutput: {
        auto *output = new CGPIOutputBool;
        s.object.reset(output);
        s.gpi = QStringLiteral("Out");
        s.exercise = [output] {
            output->setState(5);
            output->pulseState(100);
        };
        s.read = [output] { return QVariant(output->state()); };
        s.extra = [&server] {
            return QStringLiteral("%1 %2")
                .arg(server.outputState(QStringLiteral("Out")))
                .arg(joined(server.pulses(QStringLiteral("Out"))));
        };
        break;
    }
    case Kind::HandleOutput: {
        auto *output = new CGPIOutputHandle;
        s.object.reset(output);
        s.gpi = QStringLiteral("Level");
        s.exercise = [output] { output->setValue(0.5f); };
        s.read = [output] { return QVariant(double(output->value())); };
        s.extra = [&server] {
            return QString::number(server.handleValue(QStringLiteral("Level")));
        };
        break;
    }
    case Kind::TextOutput: {
        auto *output = new CGPIOutputText;
        s.object.reset(output);
        s.gpi = QStringLiteral("Lcd");
        s.exercise = [output] { output->qSetOutputText(0, 0, QStringLiteral("Hello")); };
        s.read = [output] { return QVariant(textState(*output)); };
        s.extra = [&server] {
            QStringList lines = server.display(QStringLiteral("Lcd"));
            for (QString &line : lines)
                line = line.trimmed();
            return lines.join(QLatin1Char('|'));
        };
        break;
    }
    case Kind::List: {
        auto *list = new CGPIList;
        s.object.reset(list);
        s.exercise = [] {};
        s.read = [list] { return QVariant(list->list().join(QLatin1Char(','))); };
        break;
    }
    }
    if (!s.extra)
        s.extra = [] { return QString(); };
    return s;
}

void tst_Faults::matrix_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("method");
    QTest::addColumn<FakeGpiServer::OutParams>("out");
    QTest::addColumn<Outcome>("expected");

    const auto R = CGPIBase::Ready;
    const auto N = CGPIBase::NotFound;
    const auto E = CGPIBase::Error;
    const auto W = FakeGpiServer::OutParams::Written;
    const auto U = FakeGpiServer::OutParams::Untouched;
    const auto row = [](const char *kindName, Kind kind, const char *method,
                        FakeGpiServer::OutParams out, const Outcome &expected) {
        const QByteArray tag =
            QByteArray(kindName) + ": " +
            (*method ? QByteArray(method) +
                           (out == FakeGpiServer::OutParams::Written ? ", written" : ", untouched")
                     : QByteArray("no fault"));
        QTest::newRow(tag.constData()) << kind << QString::fromLatin1(method) << out << expected;
    };

    // Columns: valid, log, handles, set-up signals, before, after, emitted, extra,
    // status. A read of the set-up that fails is an Error; its writes, as every
    // write, are not checked, and the LED's name and a pulse are no part of it.
    // GPIInputBool "In": counters 3/2, state 1, LED "Led"; the change is one toggle.
    const Kind in = Kind::StateInput;
    row("InputBool", in, "", U, {1, kOk, 3, 1, 1, 0, 1, "Led", R});
    // No GPI object: the inert fallback, which names no events.
    row("InputBool", in, "FindGpi", W, {1, kFailed, 0, 0, 0, 0, 0, "", N});
    row("InputBool", in, "FindGpi", U, {0, kFailed, 0, 0, 0, 0, 0, "", N});
    row("InputBool", in, "QueryInterface", W, {1, kOk, 0, 0, 0, 0, 0, "", E});
    row("InputBool", in, "QueryInterface", U, {1, kOk, 0, 0, 0, 0, 0, "", E});
    // A read that fails changes nothing, whatever it wrote.
    row("InputBool", in, "GetCounts", W, {1, kOk, 3, 0, 0, 0, 0, "Led", E});
    // Nothing read: the waiter runs, but no transition is ever seen.
    row("InputBool", in, "GetCounts", U, {1, kOk, 3, 0, 0, 0, 0, "Led", E});
    // No events, no waiter; the state read stands.
    row("InputBool", in, "GetEventNames", W, {1, kOk, 0, 1, 1, 1, 0, "Led", E});
    row("InputBool", in, "GetEventNames", U, {1, kOk, 0, 1, 1, 1, 0, "Led", E});
    // A name that comes with a failure code is not read.
    row("InputBool", in, "GetProperLEDGPIName", W, {1, kOk, 3, 1, 1, 0, 1, "", R});
    row("InputBool", in, "GetProperLEDGPIName", U, {1, kOk, 3, 1, 1, 0, 1, "", R});

    // GPIInputHandle "Fader": range 0..1000, raw 250, moved to 500.
    const Kind fader = Kind::HandleInput;
    row("InputHandle", fader, "", U, {1, kOk, 2, 1, 0.25, 0.5, 1, "", R});
    row("InputHandle", fader, "GetValue", W, {1, kOk, 2, 1, 0.25, 0.5, 1, "", E});
    row("InputHandle", fader, "GetValue", U, {1, kOk, 2, 0, 0.0, 0.0, 1, "", E});
    // No waiter, but every read still asks the GPI.
    row("InputHandle", fader, "GetEventName", W, {1, kOk, 0, 1, 0.25, 0.5, 0, "", E});
    row("InputHandle", fader, "GetEventName", U, {1, kOk, 0, 1, 0.25, 0.5, 0, "", E});
    row("InputHandle", fader, "GetRange", W, {1, kOk, 2, 1, 0.25, 0.5, 1, "", E});
    row("InputHandle", fader, "GetRange", U, {1, kOk, 2, 0, 0.0, 0.0, 1, "", E});

    // GPIInputWheel "Jog": counters 10/4, turned by 5.
    const Kind jog = Kind::WheelInput;
    row("InputWheel", jog, "", U, {1, kOk, 2, 1, 6, 11, 1, "", R});
    // A read that fails changes nothing, whatever it wrote.
    row("InputWheel", jog, "GetCounts", W, {1, kOk, 2, 0, 0, 0, 0, "", E});
    row("InputWheel", jog, "GetCounts", U, {1, kOk, 2, 0, 0, 0, 0, "", E});
    row("InputWheel", jog, "GetEventName", W, {1, kOk, 0, 1, 6, 6, 0, "", E});
    row("InputWheel", jog, "GetEventName", U, {1, kOk, 0, 1, 6, 6, 0, "", E});

    // GPISensor "Temp": range -20..80, reading 30, then 55.
    const Kind temp = Kind::Sensor;
    row("Sensor", temp, "", U, {1, kOk, 2, 1, 0.5, 0.75, 1, "", R});
    row("Sensor", temp, "GetValue", W, {1, kOk, 2, 1, 0.5, 0.75, 1, "", E});
    row("Sensor", temp, "GetValue", U, {1, kOk, 2, 1, 0.2, 0.2, 1, "", E});
    row("Sensor", temp, "GetEventName", W, {1, kOk, 0, 1, 0.5, 0.75, 0, "", E});
    row("Sensor", temp, "GetEventName", U, {1, kOk, 0, 1, 0.5, 0.75, 0, "", E});
    row("Sensor", temp, "GetRange", W, {1, kOk, 2, 1, 0.5, 0.75, 1, "", E});
    // An empty range reads 0, not NaN.
    row("Sensor", temp, "GetRange", U, {1, kOk, 2, 0, 0.0, 0.0, 1, "", E});

    // GPIOutputBool "Out": server state 1, driven to 0 by the lookup; QML
    // writes 5 and pulses for 100. Extra: the server's state and pulses.
    const Kind out = Kind::BoolOutput;
    row("OutputBool", out, "", U, {1, kOk, 0, 1, 0, 5, 1, "5 [100]", R});
    // No lookup: the fallback output keeps the state; the GPI is left alone.
    row("OutputBool", out, "SetTypeMask", W, {0, kFailed, 0, 0, 0, 5, 1, "1 []", E});
    row("OutputBool", out, "SetTypeMask", U, {0, kFailed, 0, 0, 0, 5, 1, "1 []", E});
    // An object handed out with the failure is not the plug-in's: left alone.
    row("OutputBool", out, "CreateGpi", W, {1, kFailed, 0, 0, 0, 5, 1, "1 []", E});
    row("OutputBool", out, "CreateGpi", U, {1, kFailed, 0, 0, 0, 5, 1, "1 []", E});
    row("OutputBool", out, "GetState", W, {1, kOk, 0, 1, 0, 5, 1, "5 [100]", E});
    // Reads give the preset 0, so the lookup sees nothing to drive.
    row("OutputBool", out, "GetState", U, {1, kOk, 0, 0, 0, 0, 1, "5 [100]", E});
    row("OutputBool", out, "SetState", W, {1, kOk, 0, 1, 0, 5, 1, "5 [100]", R});
    // The signal follows the call, whatever it returned.
    row("OutputBool", out, "SetState", U, {1, kOk, 0, 1, 1, 1, 1, "1 [100]", R});
    row("OutputBool", out, "Pulse", W, {1, kOk, 0, 1, 0, 5, 1, "5 [100]", R});
    row("OutputBool", out, "Pulse", U, {1, kOk, 0, 1, 0, 5, 1, "5 []", R});

    // GPIOutputHandle "Level": range 0..100, start value 1 (raw 100); QML
    // writes 0.5. Extra: the server's raw value.
    const Kind level = Kind::HandleOutput;
    row("OutputHandle", level, "", U, {1, kOk, 0, 1, 1.0, 0.5, 1, "50", R});
    // No interface and no range: writes only move the last raw value.
    row("OutputHandle", level, "QueryInterface", W, {1, kOk, 0, 0, 0.0, 0.0, 0, "0", E});
    row("OutputHandle", level, "QueryInterface", U, {1, kOk, 0, 0, 0.0, 0.0, 0, "0", E});
    row("OutputHandle", level, "GetValue", W, {1, kOk, 0, 1, 1.0, 0.5, 1, "50", R});
    row("OutputHandle", level, "GetValue", U, {1, kOk, 0, 1, 0.0, 0.0, 1, "50", R});
    // The start value is skipped; the range written still scales.
    row("OutputHandle", level, "GetRange", W, {1, kOk, 0, 0, 0.0, 0.5, 1, "50", E});
    row("OutputHandle", level, "GetRange", U, {1, kOk, 0, 0, 0.0, 0.0, 0, "0", E});
    row("OutputHandle", level, "SetValue", W, {1, kOk, 0, 1, 1.0, 0.5, 1, "50", R});
    row("OutputHandle", level, "SetValue", U, {1, kOk, 0, 1, 0.0, 0.0, 1, "0", R});

    // GPIOutputText "Lcd": 2 lines of 20; QML writes "Hello" at 0/0.
    // Extra: the server's display, trimmed.
    const Kind lcd = Kind::TextOutput;
    row("OutputText", lcd, "", U, {1, kOk, 0, 3, "2x20:||", "2x20:Hello||", 1, "Hello||", R});
    // Nothing blanked, no signal; the partial write finds no line to change.
    row("OutputText", lcd, "GetSize", W, {1, kOk, 0, 0, "0x0:", "0x0:", 0, "", E});
    row("OutputText", lcd, "GetSize", U, {1, kOk, 0, 0, "0x0:", "0x0:", 0, "", E});
    row("OutputText", lcd, "WriteText", W,
        {1, kOk, 0, 3, "2x20:||", "2x20:Hello||", 1, "Hello||", R});
    // The lines are the plug-in's: stored and signalled as if written.
    row("OutputText", lcd, "WriteText", U, {1, kOk, 0, 3, "2x20:||", "2x20:Hello||", 1, "", R});

    // GPIList of "GPIT_InputBool": no lookup, so no log line and isValid 0.
    const Kind list = Kind::List;
    row("List", list, "", U, {0, "", 0, 2, "In", "In", 0, "", R});
    row("List", list, "SetTypeMask", W, {0, "", 0, 2, "", "", 0, "", E});
    row("List", list, "SetTypeMask", U, {0, "", 0, 2, "", "", 0, "", E});
    // A name that comes with a failure code ends the listing unread.
    row("List", list, "NextGpi", W, {0, "", 0, 2, "", "", 0, "", E});
    row("List", list, "NextGpi", U, {0, "", 0, 2, "", "", 0, "", E});
}

void tst_Faults::matrix()
{
    QFETCH(Kind, kind);
    QFETCH(QString, method);
    QFETCH(FakeGpiServer::OutParams, out);
    QFETCH(Outcome, expected);

    FakeGpiServer &server = this->server();
    Subject s = subject(kind);
    if (!method.isEmpty()) {
        // The enumerator's own calls carry no GPI name to match.
        const bool onEnumerator =
            method == QLatin1String("SetTypeMask") || method == QLatin1String("NextGpi");
        const HRESULT result = method == QLatin1String("QueryInterface") ? E_NOINTERFACE : E_FAIL;
        server.setFault(method, result, out, -1, onEnumerator ? QString() : s.gpi);
        // What it hands out with its failure code stays its own.
        if (out == FakeGpiServer::OutParams::Written) {
            if (method == QLatin1String("CreateGpi"))
                m_leftByServer = 1;
            // The LED name is read by the set-up and again by the method.
            else if (method == QLatin1String("GetEventNames") ||
                     method == QLatin1String("GetProperLEDGPIName"))
                m_bstrsLeftByServer = 2;
            else if (method == QLatin1String("GetEventName") || method == QLatin1String("NextGpi"))
                m_bstrsLeftByServer = 1;
        }
    }

    // Every value notification of the type, wherever it is emitted.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    const QMetaObject *meta = s.object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QByteArray name = property.name();
        if (!property.hasNotifySignal() || name == "name" || name == "isValid" ||
            name == "status" || name == "errorString" || name == "ledGPIName" ||
            name == "changeTime" || name == "changeCount")
            continue;
        spies.push_back(spyOnSignal(s.object.get(), property.notifySignal()));
    }
    const auto notifications = [&spies] {
        int count = 0;
        for (const auto &spy : spies)
            count += spy->count();
        return count;
    };
    const auto clearNotifications = [&spies] {
        for (const auto &spy : spies)
            spy->clear();
    };

    if (kind == Kind::List) {
        auto *list = static_cast<CGPIList *>(s.object.get());
        QSignalSpy done(list, &CGPIList::typeChange);
        list->setType(QStringLiteral("GPIT_InputBool"));
        QVERIFY(done.wait());
    } else {
        QVERIFY(commitName(*s.object, s.gpi));
    }

    QCOMPARE(s.object->isValid(), expected.valid);
    const QStringList log =
        expected.log.isEmpty() ? QStringList()
                               : QStringList{QStringLiteral("%1  \"%2\"").arg(expected.log, s.gpi)};
    QCOMPARE(GpiLog::take(), log);
    // A running waiter's stop event is unnamed: see LeakCounters::countsUnnamedEvents().
    const long stopEvent = expected.handles > 0 && !LeakCounters::countsUnnamedEvents();
    QCOMPARE(server.portSnapshot().openHandles - m_fixture.baseline().openHandles,
             long(expected.handles) - stopEvent);
    QCOMPARE(notifications(), expected.setUpSignals);
    QCOMPARE(s.read(), expected.before);
    QCOMPARE(s.object->status(), expected.status);
    QCOMPARE(s.object->errorString().isEmpty(), expected.status == CGPIBase::Ready);

    clearNotifications();
    const int reactions = server.callCount(s.reactionCall, s.gpi);
    s.exercise();
    if (expected.handles > 0) {
        // A waiter runs: wait for its reaction. Without one nothing can come.
        if (s.reactionCall.isEmpty())
            QTRY_VERIFY(notifications() > 0);
        else
            QTRY_VERIFY(server.callCount(s.reactionCall, s.gpi) > reactions);
    }
    QCOMPARE(s.read(), expected.after);
    QCOMPARE(notifications(), expected.emitted);
    QCOMPARE(s.extra(), expected.extra);

    s.object.reset();
    QCOMPARE(GpiLog::take(), QStringList());
}

QTEST_GUILESS_MAIN(tst_Faults)
#include "tst_faults.moc"
