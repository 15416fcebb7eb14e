// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "outputs/outputhandle.h"

#include "core/gpipool.h"

#include <climits>
#include <cmath>
#include <optional>

namespace {

// Truncates toward zero. Converting a float outside int's range is undefined,
// so such results saturate instead.
int toRaw(float raw)
{
    if (raw >= 2147483648.0f)
        return INT_MAX;
    if (raw < -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(raw);
}

struct Range
{
    int minimum = 0;
    int maximum = 0;
    int start = 0;
};

// The raw value of a fraction of the range.
int rawOf(const Range &range, float value)
{
    const float minimum = static_cast<float>(range.minimum);
    const float maximum = static_cast<float>(range.maximum);
    return toRaw((maximum - minimum) * value + minimum);
}

// The fraction of the range that a raw value is; 0 on an empty range.
float fractionOn(const Range &range, int raw)
{
    if (range.maximum == range.minimum)
        return 0.0f;
    // In 64 bits: the differences of two ints may not fit in one.
    const qint64 offset = qint64(raw) - range.minimum;
    const qint64 span = qint64(range.maximum) - range.minimum;
    return static_cast<float>(offset) / static_cast<float>(span);
}

} // namespace

struct CGPIOutputHandle::SetUp
{
    GpiRef<IGpiOutputHandle> handle;
    Range range;
    // A retry: the GPI keeps the value it has in place of the start value.
    bool keep = false;
    bool written = false;
    int raw = 0;
};

CGPIOutputHandle::CGPIOutputHandle(QObject *parent)
    : CGPIBase(parent, GPIT_OutputHandle), m_latest(std::make_shared<std::shared_ptr<SetUp>>())
{}

CGPIOutputHandle::~CGPIOutputHandle() = default;

float CGPIOutputHandle::value() const
{
    if (m_heldRaw)
        return fractionOf(*m_heldRaw);
    int raw = 0;
    if (m_handle)
        m_handle->GetValue(&raw);
    return fractionOf(raw);
}

float CGPIOutputHandle::fractionOf(int raw) const
{
    return fractionOn({m_minimum, m_maximum, m_startValue}, raw);
}

void CGPIOutputHandle::setValue(const float &value)
{
    if (!std::isfinite(value))
        return;
    if (!writesHeld()) {
        send(value);
        return;
    }
    // Scaled again, on the range of the GPI the lookup ends with.
    const int raw = rawOf({m_minimum, m_maximum, m_startValue}, value);
    m_heldRaw = raw;
    holdWrite(
        HeldValue,
        [this, value] {
            m_heldRaw.reset();
            send(value);
        },
        [latest = m_latest, value] {
            const std::shared_ptr<SetUp> &setUp = *latest;
            if (!setUp || !setUp->handle)
                return;
            const int raw = rawOf(setUp->range, value);
            GpiPool::call("SetValue", [&] { return setUp->handle->SetValue(raw); });
        });
    announce(raw);
}

void CGPIOutputHandle::send(float value)
{
    const int raw = rawOf({m_minimum, m_maximum, m_startValue}, value);
    if (m_handle)
        m_handle->SetValue(raw);
    announce(raw);
}

void CGPIOutputHandle::announce(int raw)
{
    if (raw == m_lastRaw)
        return;
    m_lastRaw = raw;
    emit valueChanged();
}

CGPIBase::Run CGPIOutputHandle::creation(const QString &name)
{
    auto setUp = std::make_shared<SetUp>();
    setUp->handle = m_handle;
    *m_latest = setUp;
    setUp->range = {m_minimum, m_maximum, m_startValue};
    setUp->keep = m_handle && looksUpAgain(name);
    auto work = [gpis = connection(), setUp, name] {
        std::optional<int> kept;
        const Range before = setUp->range;
        if (setUp->keep) {
            int raw = 0;
            if (SUCCEEDED(GpiPool::call("GetValue", [&] { return setUp->handle->GetValue(&raw); })))
                kept = raw;
        }
        if (!name.isEmpty())
            setUp->handle = gpis->lookup<IGpiOutputHandle>(name, IID_IGpiOutputHandle);
        Range &range = setUp->range;
        if (setUp->handle && FAILED(GpiOutcome::call("GetRange", [&] {
                return setUp->handle->GetRange(&range.minimum, &range.maximum, &range.start);
            })))
            return;
        // Also without a GPI, on the range kept from before: only the last
        // raw value moves then. A retry keeps the GPI's value, scaled again
        // only if the range moved (a round trip through the fraction could
        // lose a step).
        if (!kept)
            setUp->raw = rawOf(range, static_cast<float>(range.start));
        else if (range.minimum == before.minimum && range.maximum == before.maximum)
            setUp->raw = *kept;
        else
            setUp->raw = rawOf(range, fractionOn(before, *kept));
        setUp->written = true;
        if (setUp->handle)
            GpiPool::call("SetValue", [&] { return setUp->handle->SetValue(setUp->raw); });
    };
    return {work, [this, setUp] {
                m_handle = setUp->handle;
                m_minimum = setUp->range.minimum;
                m_maximum = setUp->range.maximum;
                m_startValue = setUp->range.start;
                if (setUp->written)
                    announce(setUp->raw);
            }};
}
