// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputhelpers.h"

#include "core/gpiclock.h"
#include "inputs/inputbool.h"
#include "inputs/inputhandle.h"
#include "inputs/inputwheel.h"
#include "inputs/sensor.h"

#include <QMetaMethod>
#include <QMetaProperty>

#include <climits>

using Counts = QVector<int>; // first counter, second counter, state
using States = QVector<int>;
Q_DECLARE_METATYPE(const QMetaObject *)

// The state input against the fake server.
class tst_InputBool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { quietCreationLog(); }
    void init() { m_fixture.start(); }
    void cleanup() { m_fixture.verifyNoLeaks(); }

    void metaObjects_data();
    void metaObjects();
    void replay_data();
    void replay();
    void eventsReplayEveryTransition();
    void changeTimeAndCount_data();
    void changeTimeAndCount();
    void fallbackWhenTheServerLacksTheName();
    void properLEDGPIName_data();
    void properLEDGPIName();
    void renameWhileEventsKeepComing();
    void stormWhileBusyQueuesOneReaction();
    void destroyDuringSetUp_data();
    void destroyDuringSetUp();
    void destroyAfterFailedSetUp_data();
    void destroyAfterFailedSetUp();

private:
    FakeGpiServer &server() { return m_fixture.server(); }
    GpiTestFixture m_fixture;
};

// The input types as QML sees them: OnEvent stays private, so QML tooling
// and documents never see it.
void tst_InputBool::metaObjects_data()
{
    QTest::addColumn<const QMetaObject *>("metaObject");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<int>("propertyType");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QByteArrayList>("invokables");

    QTest::newRow("GPIInputBool") << &CGPIInputBool::staticMetaObject << QByteArray("state")
                                  << int(QMetaType::Int) << QByteArray("stateChanged()")
                                  << QByteArrayList{"properLEDGPIName()"};
    QTest::newRow("GPIInputHandle")
        << &CGPIInputHandle::staticMetaObject << QByteArray("value") << int(QMetaType::Float)
        << QByteArray("valueChanged()") << QByteArrayList{};
    QTest::newRow("GPIInputWheel")
        << &CGPIInputWheel::staticMetaObject << QByteArray("state") << int(QMetaType::Int)
        << QByteArray("stateChanged()") << QByteArrayList{};
    QTest::newRow("GPISensor") << &CGPISensor::staticMetaObject << QByteArray("value")
                               << int(QMetaType::Double) << QByteArray("valueChanged()")
                               << QByteArrayList{};
}

void tst_InputBool::metaObjects()
{
    QFETCH(const QMetaObject *, metaObject);
    QFETCH(QByteArray, property);
    QFETCH(int, propertyType);
    QFETCH(QByteArray, signal);
    QFETCH(QByteArrayList, invokables);

    // The class that declares the value: the state inputs' base, or the type.
    const QMetaObject *owner = metaObject;
    if (metaObject == &CGPIInputBool::staticMetaObject) {
        owner = metaObject->superClass();
        QCOMPARE(owner->className(), "CGPIInputTypeBase");
        QByteArrayList own;
        QByteArrayList signalList;
        for (int i = metaObject->methodOffset(); i < metaObject->methodCount(); ++i) {
            QCOMPARE(metaObject->method(i).access(), QMetaMethod::Public);
            if (metaObject->method(i).methodType() == QMetaMethod::Signal)
                signalList << metaObject->method(i).methodSignature();
            else
                own << metaObject->method(i).methodSignature();
            QVERIFY(metaObject->method(i).methodType() != QMetaMethod::Slot);
        }
        QCOMPARE(own, invokables);
        // Appended: the LED name's notification.
        QCOMPARE(signalList, QByteArrayList{"ledGPINameChanged()"});
        QCOMPARE(metaObject->propertyCount() - metaObject->propertyOffset(), 1);
        const QMetaProperty led = metaObject->property(metaObject->propertyOffset());
        QCOMPARE(led.name(), "ledGPIName");
        QVERIFY(!led.isWritable());
        QCOMPARE(led.notifySignal().methodSignature(), QByteArray("ledGPINameChanged()"));
    }
    QCOMPARE(owner->superClass(), &CGPIBase::staticMetaObject);

    // The value's signal, the appended changeSeen(), then the reaction.
    QCOMPARE(owner->methodCount() - owner->methodOffset(), 3);
    const QMetaMethod notify = owner->method(owner->methodOffset());
    QCOMPARE(notify.methodSignature(), signal);
    QCOMPARE(notify.methodType(), QMetaMethod::Signal);
    const QMetaMethod seen = owner->method(owner->methodOffset() + 1);
    QCOMPARE(seen.methodSignature(), QByteArray("changeSeen()"));
    QCOMPARE(seen.methodType(), QMetaMethod::Signal);
    const QMetaMethod onEvent = owner->method(owner->methodOffset() + 2);
    QCOMPARE(onEvent.methodSignature(), QByteArray("OnEvent()"));
    QCOMPARE(onEvent.methodType(), QMetaMethod::Slot);
    QCOMPARE(onEvent.access(), QMetaMethod::Private);

    // The value, then the appended time and count of the last change.
    QCOMPARE(owner->propertyCount() - owner->propertyOffset(), 3);
    const QMetaProperty prop = owner->property(owner->propertyOffset());
    QCOMPARE(prop.name(), property.constData());
    QCOMPARE(prop.userType(), propertyType);
    QVERIFY(prop.isReadable());
    QVERIFY(!prop.isWritable());
    QVERIFY(prop.isStored() && prop.isScriptable() && prop.isDesignable());
    QCOMPARE(prop.notifySignal().methodSignature(), signal);
    const QMetaProperty time = owner->property(owner->propertyOffset() + 1);
    const QMetaProperty count = owner->property(owner->propertyOffset() + 2);
    QCOMPARE(time.name(), "changeTime");
    QCOMPARE(time.userType(), int(QMetaType::Double));
    QCOMPARE(count.name(), "changeCount");
    QCOMPARE(count.userType(), int(QMetaType::Int));
    for (const QMetaProperty &appended : {time, count}) {
        QVERIFY(!appended.isWritable());
        QCOMPARE(appended.notifySignal().methodSignature(), QByteArray("changeSeen()"));
    }
}

// Each row: what the set-up reads, what a burst of three queued reactions then
// reads (unless that read fails without writing), and a follow-up event.
void tst_InputBool::replay_data()
{
    QTest::addColumn<Counts>("setUp");
    QTest::addColumn<Counts>("event");
    QTest::addColumn<bool>("readFails");
    QTest::addColumn<States>("emitted");
    QTest::addColumn<Counts>("followUp");
    QTest::addColumn<States>("followUpEmitted");

    QTest::newRow("three transitions are replayed")
        << Counts{0, 0, 0} << Counts{2, 1, 1} << false << States{1, 0, 1} << Counts{2, 2, 0}
        << States{0};
    QTest::newRow("the report is not applied in a replay")
        << Counts{0, 0, 0} << Counts{1, 1, 1} << false << States{1, 0} << Counts{1, 2, 0}
        << States{};
    QTest::newRow("unchanged counters emit nothing, the report becomes the base")
        << Counts{5, 5, 0} << Counts{5, 5, 1} << false << States{} << Counts{6, 5, 0} << States{};
    QTest::newRow("more than ten: the report, one signal")
        << Counts{0, 0, 0} << Counts{6, 5, 1} << false << States{1} << Counts{7, 5, 0} << States{0};
    QTest::newRow("more than ten, report equal to state")
        << Counts{0, 0, 1} << Counts{6, 5, 1} << false << States{} << Counts{6, 6, 0} << States{0};
    QTest::newRow("counters went back: the report")
        << Counts{10, 10, 1} << Counts{9, 10, 0} << false << States{0} << Counts{10, 10, 1}
        << States{1};
    QTest::newRow("counters wrap past 32 bits")
        << Counts{INT_MAX, INT_MAX, 0} << Counts{INT_MIN, INT_MAX, 1} << false << States{1}
        << Counts{INT_MIN, INT_MIN, 0} << States{0};
    QTest::newRow("a state other than 0 or 1 is stored, the replay toggles 0/1")
        << Counts{0, 0, 5} << Counts{1, 0, 7} << false << States{0} << Counts{3, 0, 1} << States{1};
    QTest::newRow("a failed read changes nothing")
        << Counts{3, 3, 1} << Counts{9, 9, 0} << true << States{} << Counts{4, 3, 0} << States{0};
}

void tst_InputBool::replay()
{
    QFETCH(Counts, setUp);
    QFETCH(Counts, event);
    QFETCH(bool, readFails);
    QFETCH(States, emitted);
    QFETCH(Counts, followUp);
    QFETCH(States, followUpEmitted);

    const QString name = QStringLiteral("Key");
    server().addGpi(name, GPIT_InputBool);
    server().setInputCounts(name, setUp[0], setUp[1], setUp[2], false);
    auto input = createInput<CGPIInputBool>(name);
    QVERIFY(input);
    States seen;
    connect(input.get(), &CGPIInputBool::stateChanged, [&] { seen << input->state(); });

    // The first read is not a change.
    QCOMPARE(input->state(), setUp[2]);
    QCoreApplication::processEvents();
    QCOMPARE(seen, States{});

    server().setInputCounts(name, event[0], event[1], event[2], false);
    if (readFails)
        server().setFault(QStringLiteral("GetCounts"), E_FAIL, FakeGpiServer::OutParams::Untouched);
    queueEvents(input.get(), 3);
    QCOMPARE(seen, emitted);
    server().clearFaults();

    seen.clear();
    server().setInputCounts(name, followUp[0], followUp[1], followUp[2], false);
    queueEvents(input.get(), 1);
    QCOMPARE(seen, followUpEmitted);
}

// Through the real path: the server's events, the waiter, the queued reaction.
void tst_InputBool::eventsReplayEveryTransition()
{
    const QString name = QStringLiteral("Key");
    server().addGpi(name, GPIT_InputBool);
    auto input = createInput<CGPIInputBool>(name);
    QVERIFY(input);
    QCOMPARE(m_fixture.heldHandles(), held(2, 1));
    States seen;
    connect(input.get(), &CGPIInputBool::stateChanged, [&] { seen << input->state(); });

    // All before this thread reacts: one replay of three.
    for (int i = 0; i < 3; ++i)
        server().toggle(name);
    QTRY_COMPARE(seen, (States{1, 0, 1}));
    // Each on its own, through either event.
    server().toggle(name);
    QTRY_COMPARE(seen, (States{1, 0, 1, 0}));
    server().toggle(name);
    QTRY_COMPARE(seen, (States{1, 0, 1, 0, 1}));
    QCOMPARE(input->state(), server().gpi(name).state);
}

// The time and count of the last change, for every input: the time is the
// worker's, taken before the queue, and never goes back; the count follows
// the GPI's counters, so that changes folded into one reaction show as a
// jump (the ranged GPIs count none: each reaction counts once).
void tst_InputBool::changeTimeAndCount_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("GPIInputBool") << 0;
    QTest::newRow("GPIInputWheel") << 1;
    QTest::newRow("GPIInputHandle") << 2;
    QTest::newRow("GPISensor") << 3;
}

void tst_InputBool::changeTimeAndCount()
{
    QFETCH(int, kind);
    const QString name = QStringLiteral("G");
    const GpiType types[] = {GPIT_InputBool, GPIT_InputWheel, GPIT_InputHandle, GPIT_Sensor};
    server().addGpi(name, types[kind]);
    std::unique_ptr<CGPIBase> input;
    switch (kind) {
    case 0:
        input = createInput<CGPIInputBool>(name);
        break;
    case 1:
        input = createInput<CGPIInputWheel>(name);
        break;
    case 2:
        input = createInput<CGPIInputHandle>(name);
        break;
    default:
        input = createInput<CGPISensor>(name);
        break;
    }
    QVERIFY(input);
    int raw = 0;
    const auto change = [&](bool signalEvent) {
        ++raw;
        switch (kind) {
        case 0:
            server().setInputCounts(name, raw, 0, raw % 2, signalEvent);
            break;
        case 1:
            server().turnWheel(name, 1, signalEvent);
            break;
        case 2:
            server().setHandleValue(name, raw, signalEvent);
            break;
        default:
            server().setSensorValue(name, raw, signalEvent);
            break;
        }
    };
    const auto time = [&] { return input->property("changeTime").toDouble(); };
    const auto count = [&] { return input->property("changeCount").toInt(); };
    QCOMPARE(time(), 0.0);
    QCOMPARE(count(), 0);
    QSignalSpy seen(input.get(), SIGNAL(changeSeen()));

    const double before = gpiMonotonicMs();
    change(true);
    QTRY_COMPARE(count(), 1);
    QCOMPARE(seen.count(), 1);
    const double first = time();
    QVERIFY2(first >= before && first <= gpiMonotonicMs(), qPrintable(QString::number(first)));

    // Three changes, one event: one reaction.
    change(false);
    change(false);
    change(true);
    QTRY_VERIFY(seen.count() == 2);
    QCOMPARE(count(), kind < 2 ? 4 : 2);
    QVERIFY(time() >= first);
    QCoreApplication::processEvents();
    QCOMPARE(seen.count(), 2);
}

void tst_InputBool::fallbackWhenTheServerLacksTheName()
{
    const QString known = QStringLiteral("Key");
    server().addGpi(known, GPIT_InputBool);
    server().setInputCounts(known, 1, 0, 1, false);
    auto input = createInput<CGPIInputBool>(QStringLiteral("Missing"));
    QVERIFY(input);
    QCOMPARE(input->state(), 0);
    QCOMPARE(input->isValid(), 0);
    QCOMPARE(input->properLEDGPIName(), QString());
    // The fallback names no events: nothing is opened, and the waiter that
    // could not start is already gone with its stop event.
    QCOMPARE(m_fixture.heldHandles(), 0L);

    // Found later, then lost again: the fallback takes over silently.
    QSignalSpy changed(input.get(), &CGPIInputBool::stateChanged);
    QVERIFY(commitName(*input, known));
    QCOMPARE(input->state(), 1);
    QCOMPARE(m_fixture.heldHandles(), held(2, 1));
    QVERIFY(commitName(*input, QStringLiteral("Gone")));
    QCOMPARE(input->state(), 0);
    QCOMPARE(m_fixture.heldHandles(), 0L);
    GpiPool::pool()->waitForDone();
    QCOMPARE(server().liveGpiObjects(), 0);
    // Each set-up that changed what `state` reads says so.
    QCOMPARE(changed.count(), 2);
}

void tst_InputBool::properLEDGPIName_data()
{
    QTest::addColumn<QString>("led");
    QTest::addColumn<bool>("offersExt");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("expected");

    QTest::newRow("named") << "LED Key 1" << true << false << "LED Key 1";
    QTest::newRow("none") << "" << true << false << "";
    QTest::newRow("no extension") << "LED Key 1" << false << false << "";
    QTest::newRow("call fails") << "LED Key 1" << true << true << "";
}

void tst_InputBool::properLEDGPIName()
{
    QFETCH(QString, led);
    QFETCH(bool, offersExt);
    QFETCH(bool, fails);
    QFETCH(QString, expected);

    FakeGpi gpi;
    gpi.name = QStringLiteral("Key");
    gpi.type = GPIT_InputBool;
    gpi.ledName = led;
    gpi.offersBoolExt = offersExt;
    server().addGpi(gpi);
    if (fails)
        server().setFault(QStringLiteral("GetProperLEDGPIName"), E_FAIL);
    auto input = createInput<CGPIInputBool>(gpi.name);
    QVERIFY(input);
    QCOMPARE(input->properLEDGPIName(), expected);
    QCOMPARE(input->properLEDGPIName(), expected);
    QCOMPARE(input->ledGPIName(), expected);

    // The property follows each lookup, and says so only when it changes.
    server().clearFaults();
    FakeGpi other = gpi;
    other.name = QStringLiteral("Other");
    other.ledName = QStringLiteral("LED Other");
    other.offersBoolExt = true;
    server().addGpi(other);
    QSignalSpy changed(input.get(), &CGPIInputBool::ledGPINameChanged);
    QVERIFY(commitName(*input, other.name));
    QCOMPARE(input->ledGPIName(), other.ledName);
    QCOMPARE(changed.count(), 1);
    QVERIFY(commitName(*input, QStringLiteral("Missing")));
    QCOMPARE(input->ledGPIName(), QString());
    QCOMPARE(changed.count(), 2);
    input->retry();
    QTRY_COMPARE(input->status(), CGPIBase::NotFound);
    QCOMPARE(changed.count(), 2);
}

// While both GPIs toggle without pause the input moves between them; each
// set-up retires the previous waiter and events, so one waiter always waits
// on the events of the GPI held, and the state ends as that GPI's.
void tst_InputBool::renameWhileEventsKeepComing()
{
    const QStringList names{QStringLiteral("A"), QStringLiteral("B")};
    for (const QString &name : names)
        server().addGpi(name, GPIT_InputBool);
    auto input = createInput<CGPIInputBool>(names[0]);
    QVERIFY(input);

    {
        Storm storm([&] {
            for (int i = 0; i < 200; ++i) {
                server().toggle(names[0]);
                server().toggle(names[1]);
            }
        });
        for (int i = 1; i <= 20; ++i) {
            storm.fire();
            QVERIFY(commitName(*input, names[i % 2]));
            QCOMPARE(m_fixture.heldHandles(), held(2, 1));
        }
    }

    // Settled: the events still queued find nothing more to replay.
    QCOMPARE(input->name(), names[0]);
    QTRY_COMPARE(input->state(), server().gpi(names[0]).state);
    server().toggle(names[1]);
    server().toggle(names[0]);
    QTRY_COMPARE(input->state(), server().gpi(names[0]).state);
    QCOMPARE(m_fixture.heldHandles(), held(2, 1));
}

// While this thread is busy a storm of events queues one reaction, not one per
// event: the reaction reads the counters afresh and so serves them all, and
// the queue stays bounded however long the storm lasts.
void tst_InputBool::stormWhileBusyQueuesOneReaction()
{
    const QString name = QStringLiteral("Key");
    server().addGpi(name, GPIT_InputBool);
    auto input = createInput<CGPIInputBool>(name);
    QVERIFY(input);
    server().clearCalls();

    // This thread handles no event until the storm is over.
    std::unique_ptr<QThread> storm(QThread::create([&] {
        for (int i = 0; i < 1001; ++i)
            server().toggle(name);
    }));
    storm->start();
    QVERIFY(storm->wait(10000));

    QTRY_COMPARE(input->state(), 1);
    // The one queued during the storm, and after it, for the two events the
    // waiter may still take, at most two more.
    const int reactions = server().callCount(QStringLiteral("GetCounts"), name);
    QVERIFY2(reactions >= 1 && reactions <= 3, qPrintable(QString::number(reactions)));
}

// Destroyed while the set-up runs on the pool thread, held at different
// steps: the destructor waits for it, then stops whatever it started.
void tst_InputBool::destroyDuringSetUp_data()
{
    QTest::addColumn<QString>("gate");
    QTest::addColumn<bool>("rename");
    QTest::newRow("lookup") << "FindGpi" << false;
    QTest::newRow("event names") << "GetEventNames" << false;
    QTest::newRow("counts") << "GetCounts" << false;
    QTest::newRow("second set-up, lookup") << "FindGpi" << true;
    QTest::newRow("second set-up, counts") << "GetCounts" << true;
}

void tst_InputBool::destroyDuringSetUp()
{
    QFETCH(QString, gate);
    QFETCH(bool, rename);

    server().addGpi(QStringLiteral("A"), GPIT_InputBool);
    server().addGpi(QStringLiteral("B"), GPIT_InputBool);
    auto input = std::make_unique<CGPIInputBool>();
    if (rename)
        QVERIFY(commitName(*input, QStringLiteral("A")));
    server().hold(gate);
    input->setName(QStringLiteral("B"));
    QVERIFY(server().waitUntilHeld(gate));
    server().toggle(QStringLiteral("A"));
    server().release(gate);
    input.reset();
}

void tst_InputBool::destroyAfterFailedSetUp_data()
{
    QTest::addColumn<QString>("method");
    QTest::newRow("event names") << "GetEventNames";
    QTest::newRow("lookup") << "FindGpi";
    QTest::newRow("create") << "CreateGpi";
}

void tst_InputBool::destroyAfterFailedSetUp()
{
    QFETCH(QString, method);
    server().addGpi(QStringLiteral("A"), GPIT_InputBool);
    server().setFault(method, E_FAIL);
    auto input = createInput<CGPIInputBool>(QStringLiteral("A"));
    QVERIFY(input);
    QCOMPARE(m_fixture.heldHandles(), 0L);
    input.reset();
}

QTEST_GUILESS_MAIN(tst_InputBool)
#include "tst_inputbool.moc"
