// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "gpitesttypes.h"
#include "inputhelpers.h"

#include <QRandomGenerator>

#include <vector>

// A few hundred inputs of every input type, renamed among known and unknown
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

    // The input types of the table: an input's kind is its index there.
    const int kKinds = int(inputTestTypes().size());
    static constexpr int kGpisPerKind = 4;
    static constexpr int kInputs = 300;
    static constexpr int kRounds = 12;
    static constexpr int kStormBurst = 3000;

    GpiTestFixture m_fixture;
    QRandomGenerator m_random{20240611};
};

namespace {

TestFamily familyOf(int kind)
{
    return inputTestTypes()[size_t(kind)].family;
}

QString gpiName(int kind, int index)
{
    return QStringLiteral("Kind%1.%2").arg(kind).arg(index);
}

} // namespace

std::unique_ptr<CGPIBase> tst_InputStress::make(int kind)
{
    return inputTestTypes()[size_t(kind)].make();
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
            server().addGpi(gpiName(kind, i), inputTestTypes()[size_t(kind)].gpiType);
            server().setRange(gpiName(kind, i), 0, 1000);
        }

    QRandomGenerator stormRandom(7);
    auto storm = std::make_unique<Storm>([&] {
        for (int n = 0; n < kStormBurst; ++n) {
            const int kind = stormRandom.bounded(kKinds);
            const QString name = gpiName(kind, stormRandom.bounded(kGpisPerKind));
            switch (familyOf(kind)) {
            case TestFamily::StateInput:
                server().toggle(name);
                break;
            case TestFamily::HandleInput:
                server().setHandleValue(name, stormRandom.bounded(1000));
                break;
            case TestFamily::WheelInput:
                server().turnWheel(name, stormRandom.bounded(-3, 4));
                break;
            case TestFamily::Sensor:
                server().setSensorValue(name, stormRandom.generateDouble());
                break;
            case TestFamily::StateOutput:
            case TestFamily::BoolOutput:
            case TestFamily::HandleOutput:
            case TestFamily::TextOutput:
            case TestFamily::List:
                qFatal("not an input");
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
            entry.input->property(inputProperty(familyOf(kindOf(entry))));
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
        if (familyOf(kind) == TestFamily::StateInput)
            QCOMPARE(entry.input->property("state").toInt(), gpi.state);
        else if (familyOf(kind) == TestFamily::HandleInput)
            QCOMPARE(entry.input->property("value").toFloat(), gpi.rawValue / 1000.0f);
        else if (familyOf(kind) == TestFamily::Sensor)
            QCOMPARE(entry.input->property("value").toDouble(), gpi.sensorValue);
    }

    // Last of all, every input destroyed in the middle of a rename.
    for (Entry &entry : entries)
        renameEntry(entry);
    entries.clear();
}

QTEST_GUILESS_MAIN(tst_InputStress)
#include "tst_inputstress.moc"
