// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Inputs that share a GPI, and the set-ups that find no GPI or read nothing.
#include "inputhelpers.h"
#include "inputs/inputbool.h"
#include "inputs/inputhandle.h"
#include "inputs/inputwheel.h"
#include "inputs/sensor.h"
#include "signalspy.h"

#include <vector>

namespace {

enum class Kind
{
    Bool,
    Handle,
    Wheel,
    Sensor
};

const GpiType kTypes[] = {GPIT_InputBool, GPIT_InputHandle, GPIT_InputWheel, GPIT_Sensor};

std::unique_ptr<CGPIBase> makeInput(Kind kind)
{
    switch (kind) {
    case Kind::Bool:
        return std::make_unique<CGPIInputBool>();
    case Kind::Handle:
        return std::make_unique<CGPIInputHandle>();
    case Kind::Wheel:
        return std::make_unique<CGPIInputWheel>();
    case Kind::Sensor:
        break;
    }
    return std::make_unique<CGPISensor>();
}

const char *valueProperty(Kind kind)
{
    return kind == Kind::Bool || kind == Kind::Wheel ? "state" : "value";
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class tst_SharedGpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { quietCreationLog(); }
    void init() { m_fixture.start(); }
    void cleanup() { m_fixture.verifyNoLeaks(); }

    void everyInputFollowsEveryChange_data();
    void everyInputFollowsEveryChange();
    void renameToMissingNameLeavesTheOldGpi_data();
    void renameToMissingNameLeavesTheOldGpi();
    void failedSetUpReadIsNoBaseline();

private:
    FakeGpiServer &server() { return m_fixture.server(); }
    GpiTestFixture m_fixture;
};

void tst_SharedGpi::everyInputFollowsEveryChange_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("inputs");
    for (int count : {1, 2, 10}) {
        QTest::addRow("bool, %d", count) << Kind::Bool << count;
        QTest::addRow("handle, %d", count) << Kind::Handle << count;
        QTest::addRow("wheel, %d", count) << Kind::Wheel << count;
        QTest::addRow("sensor, %d", count) << Kind::Sensor << count;
    }
}

// Each change wakes one of the waiters on the GPI's auto-reset event; every
// input must still see it, with as many signals as a single input gets.
void tst_SharedGpi::everyInputFollowsEveryChange()
{
    QFETCH(Kind, kind);
    QFETCH(int, inputs);
    const QString name = QStringLiteral("Shared");
    server().addGpi(name, kTypes[int(kind)]);
    std::vector<std::unique_ptr<CGPIBase>> objects;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (int i = 0; i < inputs; ++i) {
        objects.push_back(makeInput(kind));
        QVERIFY(commitName(*objects.back(), name));
        const QMetaObject *meta = objects.back()->metaObject();
        const QMetaProperty property = meta->property(meta->indexOfProperty(valueProperty(kind)));
        spies.push_back(spyOnSignal(objects.back().get(), property.notifySignal()));
    }

    // One change at a time, each waited for, so that the signals per change
    // can be counted: a state input signals each, the others at least once.
    const int changes = 50;
    for (int change = 1; change <= changes; ++change) {
        QVariant expected;
        switch (kind) {
        case Kind::Bool:
            server().toggle(name);
            expected = server().gpi(name).state;
            break;
        case Kind::Handle:
            server().setHandleValue(name, change);
            expected = double(float(change) / 100.0f);
            break;
        case Kind::Wheel:
            server().turnWheel(name, 1);
            expected = change;
            break;
        case Kind::Sensor:
            server().setSensorValue(name, change / 64.0);
            expected = change / 64.0;
            break;
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            while (spies[i]->count() < change)
                QVERIFY2(spies[i]->wait(5000), "every input signals the change");
            QCOMPARE(objects[i]->property(valueProperty(kind)).toDouble(), expected.toDouble());
        }
    }
    QCoreApplication::processEvents();
    for (const auto &spy : spies)
        QCOMPARE(spy->count(), changes);
}

void tst_SharedGpi::renameToMissingNameLeavesTheOldGpi_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("bool") << Kind::Bool;
    QTest::newRow("handle") << Kind::Handle;
    QTest::newRow("wheel") << Kind::Wheel;
    QTest::newRow("sensor") << Kind::Sensor;
}

// No events opened and no waiter left on the GPI that was held before.
void tst_SharedGpi::renameToMissingNameLeavesTheOldGpi()
{
    QFETCH(Kind, kind);
    const QString name = QStringLiteral("Old");
    server().addGpi(name, kTypes[int(kind)]);
    auto input = makeInput(kind);
    QVERIFY(commitName(*input, name));
    QVERIFY(m_fixture.heldHandles() > 0);

    QVERIFY(commitName(*input, QStringLiteral("Missing")));
    QCOMPARE(m_fixture.heldHandles(), 0L);
    QCOMPARE(server().liveGpiObjects(), 0);
    const QVariant before = input->property(valueProperty(kind));
    const QStringList reads{"GetCounts", "GetValue"};
    server().clearCalls();
    server().signalGpi(name);
    QTest::qWait(20);
    for (const QString &read : reads)
        QCOMPARE(server().callCount(read, name), 0);
    QCOMPARE(input->property(valueProperty(kind)), before);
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
