// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpibase.h"
#include "core/gpiref.h"
#include "inputs/inputworker.h"

#include <functional>

// The reads that differ between the ranged GPIs, one specialisation each.
template <class Gpi> struct RangedGpi;

template <> struct RangedGpi<IGpiInputHandle>
{
    using Raw = int;
    using Value = float;
    static const IID &iid() { return IID_IGpiInputHandle; }
    static HRESULT readRange(IGpiInputHandle &gpi, int *minimum, int *maximum);
    static float scaled(int raw, int minimum, int maximum);
};

template <> struct RangedGpi<IGpiSensor>
{
    using Raw = double;
    using Value = double;
    static const IID &iid() { return IID_IGpiSensor; }
    static HRESULT readRange(IGpiSensor &gpi, double *minimum, double *maximum);
    static double scaled(double raw, double minimum, double maximum);
};

// What the handle input and the sensor share: a GPI whose raw value is scaled
// so that its range maps onto 0..1. Every read asks the GPI; every GPI event
// only announces a possible change. A member of the QML type rather than a
// base, so that QML tooling of either Qt major sees the type on CGPIBase.
template <class Gpi> class RangedInput
{
public:
    using Raw = typename RangedGpi<Gpi>::Raw;
    using Value = typename RangedGpi<Gpi>::Value;
    using Run = CreationRunner::Run;

    // The owner receives the worker's reactions; announce tells QML of a
    // possible change: on each GPI event, and after a set-up that changed it;
    // seen, before it, that a GPI event was counted.
    RangedInput(QObject *owner, std::function<void()> announce, std::function<void()> seen)
        : m_owner(owner), m_announce(std::move(announce)), m_seen(std::move(seen))
    {}
    RangedInput(const RangedInput &) = delete;
    RangedInput &operator=(const RangedInput &) = delete;

    Run creation(const std::shared_ptr<GpiConnection> &gpis, const QString &name);
    // The value as the GPI reads now, noted as the one QML was given.
    Value read() const;
    // When the worker saw the last GPI event (gpiMonotonicMs(); 0 before
    // any), and how many were seen: these GPIs count no changes, so events
    // folded into one reaction count once.
    double changeTime() const { return m_changeTime; }
    int changeCount() const { return m_changeCount; }

private:
    struct SetUp;
    void apply(SetUp &setUp);
    Value scaled(Raw raw) const { return RangedGpi<Gpi>::scaled(raw, m_minimum, m_maximum); }

    QObject *const m_owner;
    const std::function<void()> m_announce;
    const std::function<void()> m_seen;
    double m_changeTime = 0.0;
    int m_changeCount = 0;
    // Replaced only when a set-up is swapped in.
    GpiRef<Gpi> m_gpi;
    InputWorker m_worker{InputWorker::Events::One};
    Raw m_minimum{};
    Raw m_maximum{};
    // The value QML was last given, to tell whether a set-up changed it.
    mutable Value m_exposed{};
};

extern template class RangedInput<IGpiInputHandle>;
extern template class RangedInput<IGpiSensor>;
