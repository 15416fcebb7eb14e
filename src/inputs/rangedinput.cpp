// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/rangedinput.h"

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

template <class G> bool RangedProtocol<G>::readSetUp(Gpi &gpi, Reading &reading)
{
    // Taken whatever the calls return, as value() reads.
    GpiOutcome::call("GetRange", [&] {
        return RangedGpi<Gpi>::readRange(gpi, &reading.minimum, &reading.maximum);
    });
    GpiOutcome::call("GetValue", [&] { return gpi.GetValue(&reading.raw); });
    return true;
}

template <class G> void RangedProtocol<G>::setUp(const Reading *reading, bool)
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

template <class G> typename RangedProtocol<G>::Value RangedProtocol<G>::read(Gpi *gpi) const
{
    Raw raw{};
    if (gpi)
        gpi->GetValue(&raw);
    m_exposed = scaled(raw);
    return m_exposed;
}

template class RangedProtocol<IGpiInputHandle>;
template class RangedProtocol<IGpiSensor>;
