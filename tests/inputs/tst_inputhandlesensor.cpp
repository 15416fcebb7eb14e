// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputhelpers.h"

#include "inputs/inputhandle.h"
#include "inputs/sensor.h"

#include <climits>

// The two inputs that store no value: every read asks the GPI and scales it
// to the range read at set-up; every GPI event announces a possible change.
class tst_InputHandleSensor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { quietCreationLog(); }
    // Qt Test runs init() and cleanup() around every data row, not just once per test function, so
    // the same GPI name can be added again in each row.
    void init() { m_fixture.start(); }
    // The inputs are locals of the test functions, so they are destroyed before this check runs,
    // also when a failed QVERIFY returns early.
    void cleanup() { m_fixture.verifyNoLeaks(); }

    void handleScaling_data();
    void handleScaling();
    void sensorScaling_data();
    void sensorScaling();
    void defaultsWithoutGpi();
    void oneValueChangedPerEvent_data();
    void oneValueChangedPerEvent();
    void renameFollowsTheNewGpi();

private:
    FakeGpiServer &server() { return m_fixture.server(); }
    GpiTestFixture m_fixture;
};

void tst_InputHandleSensor::handleScaling_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("raw");
    QTest::addColumn<float>("expected");

    QTest::newRow("quarter") << 0 << 1000 << 250 << 0.25f;
    // The sign of the span cancels that of the offset: (250 - 1000) / (0 - 1000) = 0.75.
    QTest::newRow("reversed range") << 1000 << 0 << 250 << 0.75f;
    // A span of 0 gives 0 whatever the raw value, with no division.
    QTest::newRow("empty range") << 500 << 500 << 7 << 0.0f;
    QTest::newRow("above, unclamped") << 0 << 1000 << 1200 << 1.2f;
    // (50 - 100) / (200 - 100) = -0.5: a raw value outside the range is passed on, not cut to
    // 0..1.
    QTest::newRow("below, unclamped") << 100 << 200 << 50 << -0.5f;
    // Differences wrap in 32 bits: the full range's span wraps to -1.
    QTest::newRow("wrapping span") << INT_MIN << INT_MAX << 0 << 2147483648.0f;
    // Here the span is a plain 20, but the offset INT_MAX + 10 wraps to INT_MIN + 9, so a raw
    // value far above the range reads as a large negative one.
    QTest::newRow("wrapping offset") << -10 << 10 << INT_MAX << float(INT_MIN + 9) / 20.0f;
}

void tst_InputHandleSensor::handleScaling()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, raw);
    QFETCH(float, expected);

    const QString name = QStringLiteral("Fader");
    server().addGpi(name, GPIT_InputHandle);
    // The range has to be in place before createInput(), as the input takes it over during set-up.
    server().setRange(name, minimum, maximum);
    server().setHandleValue(name, raw, false);
    auto input = createInput<CGPIInputHandle>(name);
    QVERIFY(input);
    // QCOMPARE compares floats with a relative tolerance, so results such as 1.2f need not match
    // to the last bit.
    QCOMPARE(input->value(), expected);
    QCOMPARE(input->property("value").toFloat(), expected);

    // The range is read once; the raw value on every read.
    server().setRange(name, 1, 2);
    // With the old range the old minimum reads 0. Had the input picked up the new range 1..2, the
    // first row would give (0 - 1) / (2 - 1) = -1.
    server().setHandleValue(name, minimum, false);
    QCOMPARE(input->value(), 0.0f);
}

void tst_InputHandleSensor::sensorScaling_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("raw");
    QTest::addColumn<double>("expected");

    // (30 + 20) / (80 + 20) = 0.5.
    QTest::newRow("half") << -20.0 << 80.0 << 30.0 << 0.5;
    QTest::newRow("above, unclamped") << 0.0 << 10.0 << 12.5 << 1.25;
    QTest::newRow("reversed range") << 10.0 << 0.0 << 2.5 << 0.75;
    // An empty range reads 0, not NaN or an infinity.
    QTest::newRow("empty range, raw on it") << 5.0 << 5.0 << 5.0 << 0.0;
    // Unguarded, the division would give +infinity here, -infinity in the next row and NaN in the
    // row before.
    QTest::newRow("empty range, raw above") << 5.0 << 5.0 << 6.0 << 0.0;
    QTest::newRow("empty range, raw below") << 5.0 << 5.0 << -6.0 << 0.0;
}

void tst_InputHandleSensor::sensorScaling()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, raw);
    QFETCH(double, expected);

    const QString name = QStringLiteral("Temperature");
    server().addGpi(name, GPIT_Sensor);
    server().setSensorRange(name, minimum, maximum);
    server().setSensorValue(name, raw, false);
    auto input = createInput<CGPISensor>(name);
    QVERIFY(input);
    QCOMPARE(input->value(), expected);
    QCOMPARE(input->property("value").toDouble(), expected);
}

// Before any set-up, after a failed lookup, and with a read that fails
// without writing.
void tst_InputHandleSensor::defaultsWithoutGpi()
{
    CGPIInputHandle freshHandle;
    CGPISensor freshSensor;
    QCOMPARE(freshHandle.value(), 0.0f);
    QCOMPARE(freshSensor.value(), 0.0);

    // A failed lookup still yields an input object, which holds no handles and can be given
    // another name later.
    auto handle = createInput<CGPIInputHandle>(QStringLiteral("Missing"));
    auto sensor = createInput<CGPISensor>(QStringLiteral("Missing"));
    QVERIFY(handle && sensor);
    QCOMPARE(handle->value(), 0.0f);
    QCOMPARE(sensor->value(), 0.0);
    QCOMPARE(m_fixture.heldHandles(), 0L);

    server().addGpi(QStringLiteral("Fader"), GPIT_InputHandle);
    server().setRange(QStringLiteral("Fader"), 100, 200);
    server().setHandleValue(QStringLiteral("Fader"), 150, false);
    server().addGpi(QStringLiteral("Temperature"), GPIT_Sensor);
    server().setSensorRange(QStringLiteral("Temperature"), 10.0, 20.0);
    server().setSensorValue(QStringLiteral("Temperature"), 15.0, false);
    QVERIFY(commitName(*handle, QStringLiteral("Fader")));
    QVERIFY(commitName(*sensor, QStringLiteral("Temperature")));
    server().setFault(QStringLiteral("GetValue"), E_FAIL);
    // The failed read leaves the raw value at 0, which is still scaled: (0 - 100) / (200 - 100) =
    // -1, and (0 - 10) / (20 - 10) = -1 for the sensor. The earlier 150 would have read 0.5.
    QCOMPARE(handle->value(), -1.0f);
    QCOMPARE(sensor->value(), -1.0);
}

void tst_InputHandleSensor::oneValueChangedPerEvent_data()
{
    QTest::addColumn<bool>("sensor");
    QTest::newRow("handle") << false;
    QTest::newRow("sensor") << true;
}

void tst_InputHandleSensor::oneValueChangedPerEvent()
{
    QFETCH(bool, sensor);
    const QString name = QStringLiteral("Control");
    server().addGpi(name, sensor ? GPIT_Sensor : GPIT_InputHandle);
    // Both input types have to fit one pointer, so the signal and the property are reached by name
    // below: QObject itself declares neither.
    std::unique_ptr<QObject> input;
    if (sensor)
        input = createInput<CGPISensor>(name);
    else
        input = createInput<CGPIInputHandle>(name);
    QVERIFY(input);
    QCOMPARE(m_fixture.heldHandles(), held(1, 1));
    QSignalSpy changed(input.get(), SIGNAL(valueChanged()));

    // Each event on its own, the value moved or not.
    for (int i = 1; i <= 3; ++i) {
        if (sensor)
            server().setSensorValue(name, 0.5);
        else
            server().setHandleValue(name, 50);
        // Waiting inside the loop keeps the events apart, as two sent back to back might be
        // noticed as one.
        QTRY_COMPARE(changed.count(), i);
    }
    // Nothing else reports: reading does not.
    input->property("value");
    // Delivers whatever the read may have queued, so that a late extra signal would show in the
    // count.
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 3);
}

// A second set-up moves the waiter to the new GPI's event and the range to
// the new GPI's.
void tst_InputHandleSensor::renameFollowsTheNewGpi()
{
    server().addGpi(QStringLiteral("A"), GPIT_InputHandle);
    server().addGpi(QStringLiteral("B"), GPIT_InputHandle);
    server().setRange(QStringLiteral("B"), 0, 10);
    server().setHandleValue(QStringLiteral("B"), 5, false);
    auto input = createInput<CGPIInputHandle>(QStringLiteral("A"));
    QVERIFY(input);
    QVERIFY(commitName(*input, QStringLiteral("B")));
    QCOMPARE(input->value(), 0.5f);
    // The same count as after a single set-up, so the handles for A were released.
    QCOMPARE(m_fixture.heldHandles(), held(1, 1));

    QSignalSpy changed(input.get(), &CGPIInputHandle::valueChanged);
    server().setHandleValue(QStringLiteral("A"), 70);
    server().setHandleValue(QStringLiteral("B"), 7);
    QTRY_COMPARE(changed.count(), 1);
    // 7 / 10 = 0.7, while A's 70 would read 7 in B's range.
    QCOMPARE(input->value(), 0.7f);
}

// Creates a QCoreApplication without a GUI; the waits above need its event loop.
QTEST_GUILESS_MAIN(tst_InputHandleSensor)
#include "tst_inputhandlesensor.moc"
