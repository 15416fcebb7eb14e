// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The handle output's mapping between a fraction and the GPI's raw value.
#include "gpitestfixture.h"
#include "outputs/outputhandle.h"

#include <QSignalSpy>
#include <QTest>
#include <QVariant>

#include <climits>
#include <limits>

// The tests run a CGPIOutputHandle against the fake server and check both ends: the raw value that
// reached the server and the fraction that value() reads back. The GPI and its range are set up
// before the name is committed, because the lookup reads the range and sends the start value. The
// outputs are locals of the test functions, so they are already destroyed when cleanup() checks
// for leaks.
class tst_OutputHandle : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_fixture.start(); }
    void cleanup() { m_fixture.verifyNoLeaks(); }

    void mapping_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<float>("fraction");
        QTest::addColumn<int>("raw");
        QTest::addColumn<float>("readBack");
        // Raw is minimum + fraction * (maximum - minimum) with the decimals cut off; readBack is
        // (raw - minimum) / (maximum - minimum). So 0.333 over 0..100 gives 33.3, is sent as 33
        // and reads back as 0.33, not as the fraction written.
        QTest::newRow("half") << 0 << 100 << 0.5f << 50 << 0.5f;
        QTest::newRow("truncated") << 0 << 100 << 0.333f << 33 << 0.33f;
        // -10 + 0.26 * 20 is -4.8, which becomes -4 where rounding down would give -5. Reading
        // back gives 6 / 20 = 0.3.
        QTest::newRow("toward zero, not floor") << -10 << 10 << 0.26f << -4 << 0.3f;
        QTest::newRow("negative raw") << -10 << 10 << -0.26f << -15 << -0.25f;
        QTest::newRow("reversed range") << 100 << 0 << 0.25f << 75 << 0.25f;
        QTest::newRow("above 1, not clamped") << 0 << 100 << 1.5f << 150 << 1.5f;
        QTest::newRow("negative fraction") << 0 << 100 << -0.5f << -50 << -0.5f;
        // With a width of zero there is nothing to divide by, so the read-back is 0 whatever
        // fraction was written.
        QTest::newRow("empty range") << 5 << 5 << 0.7f << 5 << 0.0f;
        // The width is 4294967295, more than an int can hold, so the mapping has to be worked out
        // in a wider type.
        QTest::newRow("full int range") << INT_MIN << INT_MAX << 1.0f << INT_MAX << 1.0f;
        // 1e30 * 100 is far outside int, so raw stops at INT_MAX and reads back as 2147483647 /
        // 100, rounded to the nearest float.
        QTest::newRow("beyond int saturates") << 0 << 100 << 1e30f << INT_MAX << 21474836.0f;
        QTest::newRow("below int saturates") << 0 << 100 << -1e30f << INT_MIN << -21474836.0f;
    }
    void mapping()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(float, fraction);
        QFETCH(int, raw);
        QFETCH(float, readBack);
        server().addGpi("H", GPIT_OutputHandle);
        server().setRange("H", minimum, maximum, 0);
        CGPIOutputHandle output;
        QVERIFY(commitName(output, "H"));

        output.setValue(fraction);
        // The lookup has already sent the start value, so the last SetValue call is the one that
        // belongs to this write.
        QCOMPARE(server().calls("SetValue", "H").last().args, QVariantList{raw});
        QCOMPARE(server().handleValue("H"), raw);
        QCOMPARE(output.value(), readBack);
    }

    // With adoptValue the first GPI found keeps its value: a second page on a
    // fader output does not move it; a value written before it was found wins.
    void adoptValue_data()
    {
        QTest::addColumn<bool>("written");
        QTest::newRow("adopted") << false;
        QTest::newRow("written during the lookup") << true;
    }
    void adoptValue()
    {
        QFETCH(bool, written);
        server().addGpi("H", GPIT_OutputHandle);
        server().setRange("H", 0, 100, 0);
        server().setHandleValue("H", 80, false);
        CGPIOutputHandle output;
        QSignalSpy adoptChanged(&output, &CGPIOutputHandle::adoptValueChanged);
        output.setAdoptValue(true);
        output.setAdoptValue(true);
        QCOMPARE(adoptChanged.count(), 1);
        QSignalSpy changed(&output, &CGPIOutputHandle::valueChanged);
        // Holding the lookup keeps the GPI unfound while the test writes, which makes the order of
        // write and lookup certain.
        server().holdLookups();
        output.setName("H");
        QVERIFY(server().waitForHeldLookup());
        if (written)
            output.setValue(0.25f);
        server().releaseLookups();
        QTRY_COMPARE(output.status(), CGPIBase::Ready);
        // The range was unknown when 0.25 was written, so the output has to keep the fraction and
        // map it to 25 once the lookup ends. Without a write, the 80 already on the server is
        // taken over and no SetValue is sent.
        QCOMPARE(server().handleValue("H"), written ? 25 : 80);
        QCOMPARE(output.value(), written ? 0.25f : 0.8f);
        QCOMPARE(server().callCount("SetValue", "H"), written ? 1 : 0);
        QCOMPARE(changed.count(), 1);

        // Only the first GPI found is adopted: the next is driven to its start value.
        server().addGpi("H2", GPIT_OutputHandle);
        server().setRange("H2", 0, 100, 0);
        server().setHandleValue("H2", 70, false);
        QVERIFY(commitName(output, "H2"));
        QCOMPARE(server().handleValue("H2"), 0);
    }

    // After each lookup the GPI is driven to the start value that GetRange reports.
    void startValue_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("emitted");
        // The fraction reads 0 before and after the lookup, yet one signal is due: raw moves from
        // 0 to 20, and the signal follows raw.
        QTest::newRow("0 gives the minimum") << 0 << 20 << 1;
        QTest::newRow("1 gives the maximum") << 1 << 80 << 1;
        // 20 + 2 * 60 = 140, beyond the maximum of 80.
        QTest::newRow("2 is not clamped") << 2 << 140 << 1;
    }
    void startValue()
    {
        QFETCH(int, start);
        QFETCH(int, raw);
        QFETCH(int, emitted);
        server().addGpi("H", GPIT_OutputHandle);
        server().setRange("H", 20, 80, start);
        CGPIOutputHandle output;
        QSignalSpy changed(&output, &CGPIOutputHandle::valueChanged);
        QVERIFY(commitName(output, "H"));
        QCOMPARE(server().calls("SetValue", "H").count(), 1);
        QCOMPARE(server().handleValue("H"), raw);
        QCOMPARE(changed.count(), emitted);
        QCOMPARE(output.value(), float(start));
    }

    void failingRangeSkipsStartValue()
    {
        server().addGpi("H", GPIT_OutputHandle);
        server().setRange("H", 0, 100, 1);
        // The creation still completes when GetRange fails, so commitName() succeeds. A start
        // value of 1 would otherwise have sent 100.
        server().setFault("GetRange", E_FAIL);
        CGPIOutputHandle output;
        QVERIFY(commitName(output, "H"));
        QCOMPARE(server().callCount("SetValue"), 0);
        QCOMPARE(output.value(), 0.0f);
    }

    void everyWriteSentSignalOnlyOnNewRaw()
    {
        server().addGpi("H", GPIT_OutputHandle);
        server().setRange("H", 0, 100, 0);
        CGPIOutputHandle output;
        QVERIFY(commitName(output, "H"));
        server().clearCalls();
        QSignalSpy changed(&output, &CGPIOutputHandle::valueChanged);

        output.setValue(0.5f);
        output.setValue(0.5f);
        output.setValue(0.505f); // 50 again
        // The third write maps to 50.5 and is cut to 50. It is still sent, but raw has not
        // changed, so the signal count stays at 1.
        QCOMPARE(server().callCount("SetValue", "H"), 3);
        QCOMPARE(changed.count(), 1);
        output.setValue(0.0f);
        QCOMPARE(changed.count(), 2);
    }

    void withoutGpi()
    {
        CGPIOutputHandle output;
        QCOMPARE(output.value(), 0.0f);
        QSignalSpy changed(&output, &CGPIOutputHandle::valueChanged);
        // A lookup that finds nothing still reports completion, so commitName() returns true here
        // as well.
        QVERIFY(commitName(output, "nowhere"));
        QCOMPARE(changed.count(), 0);
        // No range was ever read: every fraction maps to raw 0.
        output.setValue(0.9f);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(output.value(), 0.0f);
    }

    // Non-finite fractions are dropped whole: converting them to int is undefined.
    void nonFiniteIgnored_data()
    {
        QTest::addColumn<float>("fraction");
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("+inf") << std::numeric_limits<float>::infinity();
        QTest::newRow("-inf") << -std::numeric_limits<float>::infinity();
    }
    void nonFiniteIgnored()
    {
        QFETCH(float, fraction);
        server().addGpi("H", GPIT_OutputHandle);
        server().setRange("H", 0, 100, 0);
        CGPIOutputHandle output;
        QVERIFY(commitName(output, "H"));
        output.setValue(0.25f);
        server().clearCalls();
        QSignalSpy changed(&output, &CGPIOutputHandle::valueChanged);

        // As QML writes it.
        QVERIFY(output.setProperty("value", QVariant::fromValue(fraction)));
        // setProperty() returned true because the property exists and takes a float; that says
        // nothing about whether the value was used. These checks show that it was dropped and that
        // the 25 from before still stands.
        QCOMPARE(server().callCount("SetValue"), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(server().handleValue("H"), 25);
        QCOMPARE(output.value(), 0.25f);
    }

private:
    FakeGpiServer &server() { return m_fixture.server(); }
    GpiTestFixture m_fixture;
};

// QSignalSpy::wait() and QTRY_COMPARE need an event loop, which the QCoreApplication created here
// provides without any GUI.
QTEST_GUILESS_MAIN(tst_OutputHandle)
#include "tst_outputhandle.moc"
