// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// State outputs and the bool output's pulse against the fake server.
#include "gpitestfixture.h"
#include "outputs/autodetect.h"
#include "outputs/inputcommand.h"
#include "outputs/outputbool.h"
#include "outputs/outputcommand.h"

#include <QSignalSpy>
#include <QTest>

#include <climits>

namespace {

// One row of the class table. The name doubles as the test row's tag, and the type serves both to
// register a GPI and to work out the type mask the lookup should set.
struct Kind
{
    const char *name;
    GpiType type;
    // A plain function pointer is enough because the lambdas in the table capture nothing. The
    // caller owns the object it returns.
    CGPIOutputTypeBase *(*make)();
};

// classesDifferOnlyInType() uses the position in this table as its test value, so rows may be
// reordered freely. Each type may appear only once, or two GPIs of the same name and type would
// compete for one lookup.
const Kind kKinds[] = {
    {"GPIOutputBool", GPIT_OutputBool, []() -> CGPIOutputTypeBase * { return new CGPIOutputBool; }},
    {"GPIOutputCommand", GPIT_OutputCommand,
     []() -> CGPIOutputTypeBase * { return new CGPIOutputCommand; }},
    {"GPIInputCommand", GPIT_InputCommand,
     []() -> CGPIOutputTypeBase * { return new CGPIInputCommand; }},
    {"GPIAutoDetect", GPIT_AutoDetect, []() -> CGPIOutputTypeBase * { return new CGPIAutoDetect; }},
};

// Tells renameCarriesState() which checks apply to each end of a rename. It is unscoped and cast
// to int in the rows, so the int test columns hold it without a metatype declaration.
enum Target
{
    OnServer,
    Absent,  // a default object (not "Unknown": winioctl.h has that)
    Refusing // known, but does not answer for IVelOutputGPI
};

} // namespace

// Each test commits a name, which runs a lookup on the fake server, then compares three views of
// the result: what the object reads, what it announced, and which calls the server recorded.
// Objects under test are locals, so they are gone before cleanup() looks for leaks, even when a
// check fails and returns early.
class tst_OutputTypeBase : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_fixture.start();
        server().addGpi("A", GPIT_OutputBool);
        server().addGpi("B", GPIT_OutputBool);
        server().addGpi("R", GPIT_OutputBool);
        // Only "R" gets this fault. It can be found by name, but asking it for an interface fails,
        // so an output committed to it has no GPI to write to.
        server().setFault("QueryInterface", E_NOINTERFACE, FakeGpiServer::OutParams::Untouched, -1,
                          "R");
    }
    void cleanup() { m_fixture.verifyNoLeaks(); }

    void firstLookupDrivesToZero_data()
    {
        QTest::addColumn<int>("serverState");
        // One number serves for both the signals and the SetState calls. From -7 the object makes
        // one SetState(0) and announces once; from 0 it does neither.
        QTest::addColumn<int>("emitted");
        QTest::newRow("already 0") << 0 << 0;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("-7") << -7 << 1;
    }
    void firstLookupDrivesToZero()
    {
        QFETCH(int, serverState);
        QFETCH(int, emitted);
        server().modify("A", [&](FakeGpi &g) { g.state = serverState; });
        CGPIOutputBool output;
        // The spy must exist before the name is committed, as the change to count happens during
        // the lookup.
        QSignalSpy changed(&output, &CGPIOutputTypeBase::stateChanged);
        QVERIFY(commitName(output, "A"));
        QCOMPARE(changed.count(), emitted);
        QCOMPARE(server().callCount("SetState", "A"), emitted);
        QCOMPARE(server().outputState("A"), 0);
        QCOMPARE(output.state(), 0);
    }

    // A second page on a lit tally: with adoptState the GPI is never driven
    // dark, whichever of name and adoptState QML sets first. Each row: when
    // the flag is set.
    void adoptKeepsTheLightOn_data()
    {
        QTest::addColumn<bool>("adoptFirst");
        QTest::newRow("adopt, then name") << true;
        QTest::newRow("name, then adopt during the lookup") << false;
    }
    void adoptKeepsTheLightOn()
    {
        QFETCH(bool, adoptFirst);
        CGPIOutputBool onAir;
        QVERIFY(commitName(onAir, "A"));
        onAir.setState(1);
        // Lighting "A" through onAir was itself a SetState. Without clearing it, the check below
        // for no such call on any GPI would fail.
        server().clearCalls();

        CGPIOutputBool tally;
        QSignalSpy changed(&tally, &CGPIOutputTypeBase::stateChanged);
        QSignalSpy adoptChanged(&tally, &CGPIOutputTypeBase::adoptStateChanged);
        if (adoptFirst) {
            tally.setAdoptState(true);
            QVERIFY(commitName(tally, "A"));
        } else {
            server().holdLookups();
            tally.setName("A");
            // Ensures the lookup has really begun and is held, so that the flag is set in the
            // middle of it and not before.
            QVERIFY(server().waitForHeldLookup());
            tally.setAdoptState(true);
            server().releaseLookups();
            QTRY_COMPARE(tally.status(), CGPIBase::Ready);
        }
        QCOMPARE(adoptChanged.count(), 1);
        QCOMPARE(tally.state(), 1);
        // The single change is the step from the initial 0 to the adopted 1.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(server().callCount("SetState"), 0);

        QCOMPARE(server().outputState("A"), 1);

        // Adopted once: from then on the object drives, and a rename carries.
        tally.setState(2);
        QCOMPARE(server().outputState("A"), 2);
        QVERIFY(commitName(tally, "B"));
        // "B" starts at 0 and the flag is still set, so reading 2 here shows that the rename
        // carried the state and did not adopt again.
        QCOMPARE(server().outputState("B"), 2);
    }

    // What QML wrote before a GPI of the server was found wins over adopting
    // it, as a rename carries it: without a server that is the default
    // object's state, with one a write held for the lookup.
    void writtenStateWinsOverAdopting_data()
    {
        QTest::addColumn<bool>("noServerFirst");
        QTest::newRow("written while there was no server") << true;
        QTest::newRow("written during the lookup") << false;
    }
    void writtenStateWinsOverAdopting()
    {
        QFETCH(bool, noServerFirst);
        // 1 differs from both the initial 0 and the written 2, so the final state tells the
        // outcomes apart: 1 would mean adopted, 0 driven dark, 2 written.
        server().modify("A", [](FakeGpi &g) { g.state = 1; });
        CGPIOutputBool tally;
        tally.setAdoptState(true);
        if (noServerFirst) {
            server().setEnumeratorCreationResult(E_FAIL);
            QVERIFY(commitName(tally, "A"));
            QCOMPARE(tally.status(), CGPIBase::NoServer);
            tally.setState(2);
            server().setEnumeratorCreationResult(S_OK);
            tally.retry();
        } else {
            server().holdLookups();
            tally.setName("A");
            QVERIFY(server().waitForHeldLookup());
            tally.setState(2);
            server().releaseLookups();
        }
        QTRY_COMPARE(tally.status(), CGPIBase::Ready);
        QCOMPARE(server().outputState("A"), 2);
        QCOMPARE(tally.state(), 2);
        // Exactly one call: the GPI goes straight from 1 to 2, with no 0 in between.
        QCOMPARE(server().calls("SetState", "A").count(), 1);
    }

    // The state is carried over on every rename, so `state` never jumps.
    void renameCarriesState_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("fromTarget");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("toTarget");
        QTest::newRow("GPI to GPI") << "A" << int(OnServer) << "B" << int(OnServer);
        QTest::newRow("GPI to default") << "A" << int(OnServer) << "nowhere" << int(Absent);
        QTest::newRow("default to GPI") << "nowhere" << int(Absent) << "B" << int(OnServer);
        QTest::newRow("default to default")
            << "nowhere" << int(Absent) << "elsewhere" << int(Absent);
        QTest::newRow("GPI to refusing GPI") << "A" << int(OnServer) << "R" << int(Refusing);
        QTest::newRow("refusing GPI to GPI") << "R" << int(Refusing) << "B" << int(OnServer);
    }
    void renameCarriesState()
    {
        QFETCH(QString, from);
        QFETCH(int, fromTarget);
        QFETCH(QString, to);
        QFETCH(int, toTarget);
        CGPIOutputBool output;
        QVERIFY(commitName(output, from));
        output.setState(1);
        QCOMPARE(output.state(), 1);

        QSignalSpy changed(&output, &CGPIOutputTypeBase::stateChanged);
        QVERIFY(commitName(output, to));
        QCOMPARE(output.state(), 1);
        // The value is 1 before and after, yet a rename still announces once.
        QCOMPARE(changed.count(), 1);
        if (toTarget == OnServer)
            QCOMPARE(server().outputState(to), 1);
        // Leaving a GPI does not switch it off: the old one keeps the 1 it was given.
        if (fromTarget == OnServer)
            QCOMPARE(server().outputState(from), 1);
        if (toTarget == Refusing)
            QCOMPARE(server().callCount("SetState", to), 0);
    }

    void writes_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("same value") << 0;
        QTest::newRow("1") << 1;
        QTest::newRow("5") << 5;
        QTest::newRow("-1") << -1;
        QTest::newRow("INT_MIN") << INT_MIN;
        QTest::newRow("INT_MAX") << INT_MAX;
    }
    void writes()
    {
        QFETCH(int, value);
        CGPIOutputBool output;
        QVERIFY(commitName(output, "A"));
        // Drops whatever the lookup called, so that only the two writes below are counted.
        server().clearCalls();
        QSignalSpy changed(&output, &CGPIOutputTypeBase::stateChanged);

        // Twice: the second write always has the value already.
        output.setState(value);
        output.setState(value);
        // The first lookup leaves the state at 0, so writing 0 changes nothing. With 5, the first
        // write makes one call and one signal, and the second adds neither.
        const int expected = value == 0 ? 0 : 1;
        QCOMPARE(changed.count(), expected);
        const QList<FakeGpiCall> sets = server().calls("SetState", "A");
        QCOMPARE(sets.count(), expected);
        // The list is empty in the "same value" row, where first() would not be allowed.
        if (expected)
            QCOMPARE(sets.first().args, QVariantList{value});
        QCOMPARE(server().outputState("A"), value);
        QCOMPARE(output.state(), value);
    }

    // Before any name is committed, writes are dropped and not held, unlike those made while a
    // lookup runs.
    void ignoredBeforeFirstLookup()
    {
        CGPIOutputBool output;
        QSignalSpy changed(&output, &CGPIOutputTypeBase::stateChanged);
        output.setState(1);
        output.pulseState(100);
        QCOMPARE(output.state(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(server().callCount("SetState"), 0);
        QCOMPARE(server().callCount("Pulse"), 0);
    }

    void emptyNameKeepsGpi()
    {
        CGPIAutoDetect output;
        server().addGpi("D", GPIT_AutoDetect);
        QVERIFY(commitName(output, "D"));
        output.setState(3);
        // Taken after "D" was found, so an equal count later proves that the empty name started no
        // new lookup.
        const int lookups = server().callCount("FindGpi");

        QVERIFY(commitName(output, ""));
        QCOMPARE(server().callCount("FindGpi"), lookups);
        QCOMPARE(output.state(), 3);
        output.setState(4);
        QCOMPARE(server().outputState("D"), 4);
    }

    // Four GPIs of one name, one per type: each class reaches only its own.
    void classesDifferOnlyInType_data()
    {
        QTest::addColumn<int>("kind");
        for (int k = 0; k < int(std::size(kKinds)); ++k)
            QTest::newRow(kKinds[k].name) << k;
    }
    void classesDifferOnlyInType()
    {
        QFETCH(int, kind);
        int index[std::size(kKinds)];
        for (size_t k = 0; k < std::size(kKinds); ++k) {
            FakeGpi gpi;
            gpi.name = "Same";
            gpi.type = kKinds[k].type;
            gpi.state = 1;
            // The four GPIs share a name, so only the index can tell them apart afterwards.
            index[k] = server().addGpi(gpi);
        }
        std::unique_ptr<CGPIOutputTypeBase> output(kKinds[kind].make());
        QVERIFY(commitName(*output, "Same"));
        output->setState(9);

        QCOMPARE(server().calls("SetTypeMask").last().args,
                 QVariantList{gpiTypeMask(kKinds[kind].type)});
        // For kind 2, the third GPI must read 9 and the others 1. Starting them at 1 also exposes
        // a stray drive to 0 on a GPI of another type.
        for (size_t k = 0; k < std::size(kKinds); ++k)
            QCOMPARE(server().gpiAt(index[k]).state, int(k) == kind ? 9 : 1);
    }

    void pulse_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("interval");
        QTest::newRow("0") << "A" << 0;
        QTest::newRow("-1") << "A" << -1;
        QTest::newRow("250") << "A" << 250;
        QTest::newRow("on the default object") << "nowhere" << 250;
    }
    void pulse()
    {
        QFETCH(QString, name);
        QFETCH(int, interval);
        CGPIOutputBool output;
        QVERIFY(commitName(output, name));
        // Done before the spy is made, so that any change it counts could come only from the
        // pulse.
        output.setState(1);
        QSignalSpy changed(&output, &CGPIOutputTypeBase::stateChanged);

        output.pulseState(interval);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(output.state(), 1);
        // The interval reaches the server unaltered, 0 and -1 included. On the default object
        // there is no GPI to pulse, so no call is made.
        if (name == "A")
            QCOMPARE(server().pulses(name), QList<int>{interval});
        else
            QCOMPARE(server().callCount("Pulse"), 0);
    }

private:
    FakeGpiServer &server() { return m_fixture.server(); }
    GpiTestFixture m_fixture;
};

// Supplies a main() with a QCoreApplication, which gives the waiting checks an event loop without
// needing a display.
QTEST_GUILESS_MAIN(tst_OutputTypeBase)
#include "tst_outputtypebase.moc"
