// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Inputs that share a GPI, and the set-ups that find no GPI, read nothing or
// cannot start their worker.
#include "gpitesttypes.h"
#include "inputhelpers.h"
#include "inputs/inputworker.h"
#include "signalspy.h"

#include <vector>

namespace {

// The read of the set-up that comes last, after the events are open.
const char *lastSetUpRead(TestFamily family)
{
    return family == TestFamily::StateInput || family == TestFamily::WheelInput ? "GetCounts"
                                                                                : "GetValue";
}

// Makes the `step`th change of the GPI since it was added (each sets its
// event) and returns what an input then shows.
double change(FakeGpiServer &server, TestFamily family, const QString &name, int step)
{
    switch (family) {
    case TestFamily::StateInput:
        server.toggle(name);
        return server.gpi(name).state;
    case TestFamily::HandleInput:
        server.setHandleValue(name, step);
        return double(float(step) / 100.0f);
    case TestFamily::WheelInput:
        server.turnWheel(name, 1);
        return step;
    case TestFamily::Sensor:
        break;
    case TestFamily::StateOutput:
    case TestFamily::BoolOutput:
    case TestFamily::HandleOutput:
    case TestFamily::TextOutput:
    case TestFamily::List:
        qFatal("not an input");
    }
    server.setSensorValue(name, step / 64.0);
    return step / 64.0;
}

// A row for each input type of the table, by its index among them.
void addKinds()
{
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < inputTestTypes().size(); ++i)
        QTest::newRow(inputTestTypes()[i].qmlName) << int(i);
}

} // namespace

// What a binding on an input's value shows: read at the start and on each
// change signal, as QML reads it.
class Shown : public QObject
{
    Q_OBJECT

public:
    Shown(QObject &input, const char *property) : m_input(input), m_property(property)
    {
        const QMetaObject *meta = input.metaObject();
        const QMetaProperty read = meta->property(meta->indexOfProperty(property));
        connect(&input, read.notifySignal(), this,
                staticMetaObject.method(staticMetaObject.indexOfSlot("update()")));
        update();
    }

    double value = 0.0;

public slots:
    void update() { value = m_input.property(m_property).toDouble(); }

private:
    QObject &m_input;
    const char *const m_property;
};

class tst_SharedGpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { quietCreationLog(); }
    void init() { m_fixture.start(); }
    void cleanup() { m_fixture.verifyNoLeaks(); }

    void everyInputFollowsEveryChange_data();
    void everyInputFollowsEveryChange();
    void joinSeesTheChangeASharerTook_data() { addKinds(); }
    void joinSeesTheChangeASharerTook();
    void workerThatCannotStartIsTriedAgain_data() { addKinds(); }
    void workerThatCannotStartIsTriedAgain();
    void renameToMissingNameLeavesTheOldGpi_data();
    void renameToMissingNameLeavesTheOldGpi();
    void failedSetUpReadIsNoBaseline();

private:
    FakeGpiServer &server() { return m_fixture.server(); }
    GpiTestFixture m_fixture;
};

void tst_SharedGpi::everyInputFollowsEveryChange_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("inputs");
    for (int count : {1, 2, 10})
        for (size_t i = 0; i < inputTestTypes().size(); ++i)
            QTest::addRow("%s, %d", inputTestTypes()[i].qmlName, count) << int(i) << count;
}

// Each change wakes one of the waiters on the GPI's auto-reset event; every
// input must still see it, with as many signals as a single input gets.
void tst_SharedGpi::everyInputFollowsEveryChange()
{
    QFETCH(int, row);
    const TestType &type = inputTestTypes()[size_t(row)];
    QFETCH(int, inputs);
    const QString name = QStringLiteral("Shared");
    server().addGpi(name, type.gpiType);
    std::vector<std::unique_ptr<CGPIBase>> objects;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (int i = 0; i < inputs; ++i) {
        objects.push_back(type.make());
        QVERIFY(commitName(*objects.back(), name));
        const QMetaObject *meta = objects.back()->metaObject();
        const QMetaProperty property =
            meta->property(meta->indexOfProperty(inputProperty(type.family)));
        spies.push_back(spyOnSignal(objects.back().get(), property.notifySignal()));
    }

    // One change at a time, each waited for, so that the signals per change
    // can be counted: a state input signals each, the others at least once.
    const int changes = 50;
    for (int step = 1; step <= changes; ++step) {
        const double expected = change(server(), type.family, name, step);
        for (size_t i = 0; i < objects.size(); ++i) {
            while (spies[i]->count() < step)
                QVERIFY2(spies[i]->wait(5000), "every input signals the change");
            QCOMPARE(objects[i]->property(inputProperty(type.family)).toDouble(), expected);
        }
    }
    QCoreApplication::processEvents();
    for (const auto &spy : spies)
        QCOMPARE(spy->count(), changes);
}

// The joining input has read the GPI on the pool but is not swapped in yet
// when the GPI changes: the input already on the GPI wakes and its waiter
// takes the auto-reset event. The joining one must show the change all the
// same, although no event is left for its own waiter.
void tst_SharedGpi::joinSeesTheChangeASharerTook()
{
    QFETCH(int, row);
    const TestType &type = inputTestTypes()[size_t(row)];
    const QString name = QStringLiteral("Shared");
    server().addGpi(name, type.gpiType);
    auto sharer = type.make();
    QVERIFY(commitName(*sharer, name));
    const Shown sharerShown(*sharer, inputProperty(type.family));
    auto joining = type.make();
    const Shown shown(*joining, inputProperty(type.family));

    server().holdReturn(lastSetUpRead(type.family));
    QSignalSpy joined(joining.get(), &CGPIBase::initComplete);
    joining->setName(name);
    QVERIFY(server().waitUntilHeld(lastSetUpRead(type.family)));
    const double expected = change(server(), type.family, name, 1);
    // The sharer's reaction: its waiter has taken the event.
    QTRY_COMPARE(sharerShown.value, expected);
    QCOMPARE(joined.count(), 0);

    server().release(lastSetUpRead(type.family));
    QVERIFY(joined.wait(5000));
    QTRY_COMPARE(shown.value, expected);
}

// One warning naming the GPI and nothing kept; the next set-up starts one.
void tst_SharedGpi::workerThatCannotStartIsTriedAgain()
{
    QFETCH(int, row);
    const TestType &type = inputTestTypes()[size_t(row)];
    server().addGpi(QStringLiteral("First"), type.gpiType);
    server().addGpi(QStringLiteral("Second"), type.gpiType);
    auto input = type.make();
    const Shown shown(*input, inputProperty(type.family));
    GpiLog::capture();
    GpiLog::take();

    InputWorker::failThreadStarts(1);
    QVERIFY(commitName(*input, QStringLiteral("First")));
    const QStringList warnings = GpiLog::takeWarnings();
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(QLatin1String("\"First\"")), qPrintable(warnings.first()));
    // Neither the events nor the waiter's own stop event are held.
    QCOMPARE(m_fixture.heldHandles(), 0L);
    QCOMPARE(input->status(), CGPIBase::Error);
    QVERIFY2(input->errorString().contains(QLatin1String("\"First\"")),
             qPrintable(input->errorString()));

    // Asked again, the same GPI gets its thread.
    QSignalSpy retried(input.get(), &CGPIBase::initComplete);
    input->retry();
    QVERIFY(retried.wait());
    QCOMPARE(input->status(), CGPIBase::Ready);
    QCOMPARE(GpiLog::takeWarnings(), QStringList());

    QVERIFY(commitName(*input, QStringLiteral("Second")));
    QCOMPARE(GpiLog::takeWarnings(), QStringList());
    const long events = type.family == TestFamily::StateInput ? 2 : 1;
    QCOMPARE(m_fixture.heldHandles(), held(events, 1));
    const double expected = change(server(), type.family, QStringLiteral("Second"), 1);
    QTRY_COMPARE(shown.value, expected);
}

void tst_SharedGpi::renameToMissingNameLeavesTheOldGpi_data()
{
    addKinds();
}

// No events opened and no waiter left on the GPI that was held before.
void tst_SharedGpi::renameToMissingNameLeavesTheOldGpi()
{
    QFETCH(int, row);
    const TestType &type = inputTestTypes()[size_t(row)];
    const QString name = QStringLiteral("Old");
    server().addGpi(name, type.gpiType);
    auto input = type.make();
    QVERIFY(commitName(*input, name));
    QVERIFY(m_fixture.heldHandles() > 0);

    QVERIFY(commitName(*input, QStringLiteral("Missing")));
    QCOMPARE(m_fixture.heldHandles(), 0L);
    GpiPool::pool()->waitForDone();
    QCOMPARE(server().liveGpiObjects(), 0);
    const QVariant before = input->property(inputProperty(type.family));
    const QStringList reads{"GetCounts", "GetValue"};
    server().clearCalls();
    server().signalGpi(name);
    QTest::qWait(20);
    for (const QString &read : reads)
        QCOMPARE(server().callCount(read, name), 0);
    QCOMPARE(input->property(inputProperty(type.family)), before);
}

// A set-up whose count read failed saw nothing: the next read that succeeds
// is where counting starts, not a replay of counts never seen.
void tst_SharedGpi::failedSetUpReadIsNoBaseline()
{
    const QString name = QStringLiteral("Key");
    server().addGpi(name, GPIT_InputBool);
    server().setInputCounts(name, 7, 6, 1, false);
    server().setFault(QStringLiteral("GetCounts"), E_FAIL, FakeGpiServer::OutParams::Written, 1);
    auto input = createInput<CGPIInputBool>(name);
    QVERIFY(input);
    QCOMPARE(input->state(), 0);

    QSignalSpy changed(input.get(), &CGPIInputBool::stateChanged);
    server().toggle(name); // 7/7, state 0
    server().toggle(name); // 8/7, state 1
    QTRY_VERIFY(changed.count() > 0);
    QTest::qWait(20);
    QCOMPARE(input->state(), 1);
    // One change from 0 to 1, not a replay of thirteen transitions.
    QCOMPARE(changed.count(), 1);
}

QTEST_GUILESS_MAIN(tst_SharedGpi)
#include "tst_sharedgpi.moc"
