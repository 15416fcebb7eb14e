// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/rangedinput.h"

#include "core/gpipool.h"
#include "inputs/wraparound.h"

HRESULT RangedGpi<IGpiInputHandle>::readRange(IGpiInputHandle &gpi, int *minimum, int *maximum)
{
    int ignored = 0;
    return gpi.GetRange(minimum, maximum, &ignored);
}

float RangedGpi<IGpiInputHandle>::scaled(int raw, int minimum, int maximum)
{
    if (maximum == minimum)
        return 0.0f;
    return static_cast<float>(wrapSub(raw, minimum)) /
           static_cast<float>(wrapSub(maximum, minimum));
}

HRESULT RangedGpi<IGpiSensor>::readRange(IGpiSensor &gpi, double *minimum, double *maximum)
{
    return gpi.GetRange(minimum, maximum);
}

// An empty range reads 0.0, as the handle input does, rather than NaN or an
// infinity that QML bindings would propagate.
double RangedGpi<IGpiSensor>::scaled(double raw, double minimum, double maximum)
{
    if (maximum == minimum)
        return 0.0;
    return (raw - minimum) / (maximum - minimum);
}

template <class Gpi> struct RangedInput<Gpi>::SetUp
{
    GpiRef<Gpi> gpi;
    Raw minimum{};
    Raw maximum{};
    Raw raw{};
    GpiEvents events;
};

template <class Gpi>
typename RangedInput<Gpi>::Run
RangedInput<Gpi>::creation(const std::shared_ptr<GpiConnection> &gpis, const QString &name)
{
    auto setUp = std::make_shared<SetUp>();
    setUp->gpi = m_gpi;
    setUp->minimum = m_minimum;
    setUp->maximum = m_maximum;
    auto work = [gpis, setUp, name] {
        if (!name.isEmpty())
            setUp->gpi = gpis->lookup<Gpi>(name, RangedGpi<Gpi>::iid());
        if (!setUp->gpi)
            return;
        GpiOutcome::call("GetRange", [&] {
            return RangedGpi<Gpi>::readRange(*setUp->gpi.get(), &setUp->minimum, &setUp->maximum);
        });
        // Opened before the read, so that a change after it is seen.
        setUp->events = openEventOf(name, *setUp->gpi.get());
        // What the value reads now, to tell a binding of a change.
        GpiOutcome::call("GetValue", [&] { return setUp->gpi->GetValue(&setUp->raw); });
    };
    return {work, [this, setUp] { apply(*setUp); }};
}

template <class Gpi> void RangedInput<Gpi>::apply(SetUp &setUp)
{
    m_gpi = setUp.gpi;
    m_minimum = setUp.minimum;
    m_maximum = setUp.maximum;
    m_worker.follow(std::move(setUp.events), m_owner, [this] {
        ++m_changeCount;
        m_changeTime = m_worker.wokenAt();
        m_seen();
        m_announce();
    });
    // Read as value() reads, whatever the call returned.
    const Value now = scaled(setUp.raw);
    // Compared as bits would be: a NaN reading that stays NaN is no change.
    if (!(now == m_exposed || (now != now && m_exposed != m_exposed)))
        m_announce();
}

template <class Gpi> typename RangedInput<Gpi>::Value RangedInput<Gpi>::read() const
{
    Raw raw{};
    if (m_gpi)
        m_gpi->GetValue(&raw);
    m_exposed = scaled(raw);
    return m_exposed;
}

template class RangedInput<IGpiInputHandle>;
template class RangedInput<IGpiSensor>;
