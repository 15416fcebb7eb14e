// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// What QML writes while an output's lookup runs: announced at once, read as
// written, and made on the GPI the lookup ends with, never on the one left.
#include "gpitestfixture.h"
#include "outputs/autodetect.h"
#include "outputs/inputcommand.h"
#include "outputs/outputbool.h"
#include "outputs/outputcommand.h"
#include "outputs/outputhandle.h"
#include "outputs/outputtext.h"

#include <QSignalSpy>
#include <QTest>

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
    Pulse,      // still running at the swap
    PulseEnded, // over before the swap
    Value,
    Text,
    Line // qSetOutputText
};

enum class During
{
    Rename, // to another GPI
    Reset   // name = "": the same GPI set up again (a display blanked again)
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
    case Write::PulseEnded:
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
    case Write::PulseEnded:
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
    case Write::PulseEnded:
        QMetaObject::invokeMethod(&object, "pulseState", Q_ARG(int, 1));
        QTest::qSleep(20);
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
    case Write::PulseEnded:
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
        {"bool, running pulse, rename", Kind::Bool, Write::Pulse, During::Rename},
        {"bool, ended pulse, rename", Kind::Bool, Write::PulseEnded, During::Rename},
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
    case Write::Pulse: {
        const QList<int> pulses = server.pulses(target);
        QCOMPARE(pulses.size(), 1);
        QVERIFY2(pulses.first() > 0 && pulses.first() <= 60000,
                 qPrintable(QString::number(pulses.first())));
        break;
    }
    case Write::PulseEnded:
        QCOMPARE(server.pulses(target), QList<int>());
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

QTEST_GUILESS_MAIN(tst_WritesDuringLookup)
#include "tst_writesduringlookup.moc"
