// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "inputs/gpiinput.h"
#include "inputs/wraparound.h"

// The reads that differ between the ranged GPIs, one specialisation each.
template <class Gpi> struct RangedGpi;

template <> struct RangedGpi<IGpiInputHandle>
{
    using Raw = int;
    using Value = float;
    static const IID &iid() { return IID_IGpiInputHandle; }
    static HRESULT readRange(IGpiInputHandle &gpi, int *minimum, int *maximum)
    {
        int ignored = 0;
        return gpi.GetRange(minimum, maximum, &ignored);
    }
    static float scaled(int raw, int minimum, int maximum)
    {
        if (maximum == minimum)
            return 0.0f;
        return static_cast<float>(wrapSub(raw, minimum)) /
               static_cast<float>(wrapSub(maximum, minimum));
    }
};

template <> struct RangedGpi<IGpiSensor>
{
    using Raw = double;
    using Value = double;
    static const IID &iid() { return IID_IGpiSensor; }
    static HRESULT readRange(IGpiSensor &gpi, double *minimum, double *maximum)
    {
        return gpi.GetRange(minimum, maximum);
    }
    // An empty range reads 0.0, as the handle input does, rather than NaN or
    // an infinity that QML bindings would propagate.
    static double scaled(double raw, double minimum, double maximum)
    {
        if (maximum == minimum)
            return 0.0;
        return (raw - minimum) / (maximum - minimum);
    }
};

// The protocol of the handle input and the sensor: a GPI whose raw value is
// scaled so that its range maps onto 0..1. Every read asks the GPI; every
// GPI event only announces a possible change.
template <class G> class RangedProtocol
{
public:
    using Gpi = G;
    using Raw = typename RangedGpi<Gpi>::Raw;
    using Value = typename RangedGpi<Gpi>::Value;
    static const IID &iid() { return RangedGpi<Gpi>::iid(); }
    static constexpr InputWorker::Events kEvents = InputWorker::Events::One;
    struct Reading
    {
        Raw minimum{};
        Raw maximum{};
        Raw raw{};
    };

    // `changed` tells QML of a possible change: on each GPI event, and after
    // a set-up that changed the value. These GPIs count no changes: `seen`
    // counts the reactions, so that events folded into one count once.
    RangedProtocol(std::function<void()> changed, std::function<void(int, bool)> seen)
        : m_changed(std::move(changed)), m_seen(std::move(seen))
    {}

    static ComPtr<Gpi> fallback() { return {}; }
    static GpiEvents open(const QString &name, Gpi &gpi) { return openEventOf(name, gpi); }
    // Taken whatever the calls return, as value() reads.
    static bool readSetUp(Gpi &gpi, Reading &reading)
    {
        GpiOutcome::call("GetRange", [&] {
            return RangedGpi<Gpi>::readRange(gpi, &reading.minimum, &reading.maximum);
        });
        GpiOutcome::call("GetValue", [&] { return gpi.GetValue(&reading.raw); });
        return true;
    }
    Reading last() const { return {m_minimum, m_maximum, Raw{}}; }
    void setUp(const Reading *reading, bool)
    {
        // Without a GPI, what value() reads.
        const Reading now = reading ? *reading : last();
        m_minimum = now.minimum;
        m_maximum = now.maximum;
        const Value value = scaled(now.raw);
        // Compared as bits would be: a NaN reading that stays NaN is no change.
        if (!(value == m_exposed || (value != value && m_exposed != m_exposed)))
            m_changed();
    }
    void changed(Gpi &, quint64 &)
    {
        m_seen(++m_events, true);
        m_changed();
    }

    // The value as `gpi` reads now, noted as the one QML was given.
    Value read(Gpi *gpi) const
    {
        Raw raw{};
        if (gpi)
            gpi->GetValue(&raw);
        m_exposed = scaled(raw);
        return m_exposed;
    }

private:
    Value scaled(Raw raw) const { return RangedGpi<Gpi>::scaled(raw, m_minimum, m_maximum); }

    const std::function<void()> m_changed;
    const std::function<void(int, bool)> m_seen;
    int m_events = 0;
    Raw m_minimum{};
    Raw m_maximum{};
    // The value QML was last given, to tell whether a set-up changed it.
    mutable Value m_exposed{};
};
