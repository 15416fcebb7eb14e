// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputhelpers.h"

#include "inputs/inputbool.h"
#include "inputs/inputhandle.h"
#include "inputs/inputwheel.h"
#include "inputs/sensor.h"

#include <QRandomGenerator>

#include <vector>

// A few hundred inputs of all four kinds, renamed among known and unknown
// names and destroyed in the middle of their set-ups while the server storms
// them with events. Nothing may crash, hang or leak.
class tst_InputStress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { quietCreationLog(); }
    void init() { m_fixture.start(); }
    void cleanup() { m_fixture.verifyNoLeaks(); }

    void renamesStormsAndMidFlightDestruction();

private:
    struct Entry
    {
        std::unique_ptr<CGPIBase> input;
        QString requested;
    };

    FakeGpiServer &server() { return m_fixture.server(); }
    static std::unique_ptr<CGPIBase> make(int kind);
    QString pickName(int kind);

    static constexpr int kKinds = 4;
    static constexpr int kGpisPerKind = 4;
    static constexpr int kInputs = 300;
    static constexpr int kRounds = 12;
    static constexpr int kStormBurst = 3000;

    GpiTestFixture m_fixture;
    QRandomGenerator m_random{20240611};
};

namespace {

const GpiType kTypes[] = {GPIT_InputBool, GPIT_InputHandle, GPIT_InputWheel, GPIT_Sensor};

QString gpiName(int kind, int index)
{
    return QStringLiteral("Kind%1.%2").arg(kind).arg(index);
}

} // namespace

std::unique_ptr<CGPIBase> tst_InputStress::make(int kind)
{
    switch (kind) {
    case 0:
        return std::make_unique<CGPIInputBool>();
    case 1:
        return std::make_unique<CGPIInputHandle>();
    case 2:
        return std::make_unique<CGPIInputWheel>();
    default:
        return std::make_unique<CGPISensor>();
    }
}

// Mostly GPIs of the input's kind, sometimes one of another kind, an unknown
// name or none.
QString tst_InputStress::pickName(int kind)
{
    const int roll = m_random.bounded(20);
    if (roll == 0)
        return QString();
    if (roll == 1)
        return QStringLiteral("Unknown%1").arg(m_random.bounded(3));
    if (roll == 2)
        kind = m_random.bounded(kKinds);
    return gpiName(kind, m_random.bounded(kGpisPerKind));
}

void tst_InputStress::renamesStormsAndMidFlightDestruction()
{
    for (int kind = 0; kind < kKinds; ++kind)
        for (int i = 0; i < kGpisPerKind; ++i) {
            server().addGpi(gpiName(kind, i), kTypes[kind]);
            server().setRange(gpiName(kind, i), 0, 1000);
        }

    QRandomGenerator stormRandom(7);
    auto storm = std::make_unique<Storm>([&] {
        for (int n = 0; n < kStormBurst; ++n) {
            const int kind = stormRandom.bounded(kKinds);
            const QString name = gpiName(kind, stormRandom.bounded(kGpisPerKind));
            switch (kind) {
            case 0:
                server().toggle(name);
                break;
            case 1:
                server().setHandleValue(name, stormRandom.bounded(1000));
                break;
            case 2:
                server().turnWheel(name, stormRandom.bounded(-3, 4));
                break;
            default:
                server().setSensorValue(name, stormRandom.generateDouble());
                break;
            }
        }
    });

    std::vector<Entry> entries(kInputs);
    auto kindOf = [&](const Entry &entry) { return int(&entry - entries.data()) % kKinds; };
    auto renameEntry = [&](Entry &entry) {
        const QString name = pickName(kindOf(entry));
        // The last name written wins, also one equal to the committed name
        // while another creation runs.
        entry.requested = name;
        entry.input->setName(name);
    };
    auto settled = [&] {
        for (const Entry &entry : entries)
            if (entry.input->name() != entry.requested)
                return false;
        return true;
    };
    for (Entry &entry : entries) {
        entry.input = make(kindOf(entry));
        renameEntry(entry);
    }

    for (int round = 0; round < kRounds; ++round) {
        storm->fire();
        for (Entry &entry : entries) {
            const int roll = m_random.bounded(10);
            if (roll < 3) {
                renameEntry(entry);
            } else if (roll == 3) {
                // Destroyed with its set-up just started or still parked.
                renameEntry(entry);
                entry.input = make(kindOf(entry));
                entry.requested.clear();
                renameEntry(entry);
            }
            if (roll < 4 && m_random.bounded(4) == 0)
                QCoreApplication::processEvents();
        }
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 60000);
        // The values as QML would read them, while the storm goes on.
        for (const Entry &entry : entries)
            entry.input->property(kindOf(entry) % 2 ? "value" : "state");
    }

    storm.reset();

    // Settled, each input follows the GPI it names: one more reaction each
    // (its own GPI's event may have woken another input on the same GPI).
    for (const Entry &entry : entries) {
        queueEvents(entry.input.get(), 1);
        const QString name = entry.input->name();
        const int kind = kindOf(entry);
        if (!name.startsWith(gpiName(kind, 0).chopped(1)))
            continue;
        const FakeGpi gpi = server().gpi(name);
        if (kind == 0)
            QCOMPARE(entry.input->property("state").toInt(), gpi.state);
        else if (kind == 1)
            QCOMPARE(entry.input->property("value").toFloat(), gpi.rawValue / 1000.0f);
        else if (kind == 3)
            QCOMPARE(entry.input->property("value").toDouble(), gpi.sensorValue);
    }

    // Last of all, every input destroyed in the middle of a rename.
    for (Entry &entry : entries)
        renameEntry(entry);
    entries.clear();
}

QTEST_GUILESS_MAIN(tst_InputStress)
#include "tst_inputstress.moc"
