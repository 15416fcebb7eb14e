// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputhelpers.h"

#include "inputs/inputwheel.h"

#include <climits>

using Counts = QVector<int>; // first counter, second counter

// The wheel folds its GPI's two step counters into one signed position.
class tst_InputWheel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { quietCreationLog(); }
    void init() { m_fixture.start(); }
    void cleanup() { m_fixture.verifyNoLeaks(); }

    void position_data();
    void position();
    void turnsThroughEvents();
    void rename();
    void retryKeepsPosition();

private:
    FakeGpiServer &server() { return m_fixture.server(); }
    // Sets the counters without an event.
    void setCounts(const QString &name, int first, int second);
    GpiTestFixture m_fixture;
};

void tst_InputWheel::setCounts(const QString &name, int first, int second)
{
    server().modify(name, [&](FakeGpi &gpi) {
        gpi.first = first;
        gpi.second = second;
    });
}

// Each row: the counters at set-up, then as a burst of three queued reactions
// reads them (unless that read fails without writing); the position published.
void tst_InputWheel::position_data()
{
    QTest::addColumn<Counts>("setUp");
    QTest::addColumn<Counts>("event");
    QTest::addColumn<bool>("readFails");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("emissions");

    QTest::newRow("set-up difference, then a move")
        << Counts{10, 4} << Counts{12, 4} << false << 8 << 1;
    QTest::newRow("set-up difference alone") << Counts{10, 4} << Counts{10, 4} << false << 6 << 0;
    QTest::newRow("both advanced alike") << Counts{3, 3} << Counts{8, 8} << false << 0 << 0;
    QTest::newRow("several steps in one event") << Counts{0, 0} << Counts{5, 0} << false << 5 << 1;
    QTest::newRow("backwards") << Counts{0, 0} << Counts{1, 4} << false << -3 << 1;
    QTest::newRow("first counter wraps")
        << Counts{INT_MAX - 1, INT_MAX - 1} << Counts{INT_MIN + 1, INT_MAX - 1} << false << 3 << 1;
    QTest::newRow("second counter wraps")
        << Counts{INT_MAX, INT_MAX} << Counts{INT_MAX, INT_MIN + 2} << false << -3 << 1;
    QTest::newRow("position wraps")
        << Counts{INT_MAX, 0} << Counts{INT_MIN, 0} << false << INT_MIN << 1;
    QTest::newRow("a failed read moves nothing") << Counts{0, 0} << Counts{7, 0} << true << 0 << 0;
}

void tst_InputWheel::position()
{
    QFETCH(Counts, setUp);
    QFETCH(Counts, event);
    QFETCH(bool, readFails);
    QFETCH(int, expected);
    QFETCH(int, emissions);

    const QString name = QStringLiteral("Jog");
    server().addGpi(name, GPIT_InputWheel);
    setCounts(name, setUp[0], setUp[1]);
    auto input = createInput<CGPIInputWheel>(name);
    QVERIFY(input);
    QSignalSpy changed(input.get(), &CGPIInputWheel::stateChanged);
    // The set-up publishes its own difference, so that no binding is stale.
    QCOMPARE(input->state(), int(quint32(setUp[0]) - quint32(setUp[1])));

    setCounts(name, event[0], event[1]);
    if (readFails)
        server().setFault(QStringLiteral("GetCounts"), E_FAIL);
    queueEvents(input.get(), 3);
    QCOMPARE(input->state(), expected);
    QCOMPARE(changed.count(), emissions);
}

void tst_InputWheel::turnsThroughEvents()
{
    const QString name = QStringLiteral("Jog");
    server().addGpi(name, GPIT_InputWheel);
    auto input = createInput<CGPIInputWheel>(name);
    QVERIFY(input);
    QCOMPARE(m_fixture.heldHandles(), held(1, 1));
    QSignalSpy changed(input.get(), &CGPIInputWheel::stateChanged);

    server().turnWheel(name, 5);
    QTRY_COMPARE(input->state(), 5);
    server().turnWheel(name, -2);
    server().turnWheel(name, -4);
    QTRY_COMPARE(input->state(), -1);
    QVERIFY(changed.count() >= 2);
}

// A new GPI adds its whole counter difference to the position reached so
// far; a set-up that keeps the GPI adds only what it moved since the last
// read, and one that finds no GPI adds nothing.
void tst_InputWheel::rename()
{
    const QString a = QStringLiteral("A");
    const QString b = QStringLiteral("B");
    server().addGpi(a, GPIT_InputWheel);
    server().addGpi(b, GPIT_InputWheel);
    setCounts(a, 10, 4);
    setCounts(b, 7, 2);
    auto input = createInput<CGPIInputWheel>(a);
    QVERIFY(input);
    server().turnWheel(a, 1);
    QTRY_COMPARE(input->state(), 7);

    QSignalSpy changed(input.get(), &CGPIInputWheel::stateChanged);
    QVERIFY(commitName(*input, b));
    QCOMPARE(input->state(), 7 + (7 - 2));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_fixture.heldHandles(), held(1, 1));
    server().turnWheel(a, 100);
    server().turnWheel(b, -1);
    QTRY_COMPARE(input->state(), 7 + (7 - 2) - 1);

    server().turnWheel(b, 2, false); // B now 9, 3
    QVERIFY(commitName(*input, QString()));
    queueEvents(input.get(), 1);
    QCOMPARE(input->state(), 11 + 2);

    QVERIFY(commitName(*input, QStringLiteral("Missing")));
    queueEvents(input.get(), 1);
    QCOMPARE(input->state(), 13);

    QVERIFY(commitName(*input, b));
    queueEvents(input.get(), 1);
    QCOMPARE(input->state(), 13 + (9 - 3));
}

// The GPI found again under its name is the one already followed, though the
// server hands out a new object for it: the position stays where it was.
void tst_InputWheel::retryKeepsPosition()
{
    const QString name = QStringLiteral("Jog");
    server().addGpi(name, GPIT_InputWheel);
    auto input = createInput<CGPIInputWheel>(name);
    QVERIFY(input);
    server().turnWheel(name, 5);
    QTRY_COMPARE(input->state(), 5);

    QSignalSpy done(input.get(), &CGPIBase::initComplete);
    input->retry();
    QVERIFY(done.wait(60000));
    QCOMPARE(server().calls(QStringLiteral("FindGpi")).size(), 2);
    QCOMPARE(input->state(), 5);
    server().turnWheel(name, 1);
    QTRY_COMPARE(input->state(), 6);
}

QTEST_GUILESS_MAIN(tst_InputWheel)
#include "tst_inputwheel.moc"
