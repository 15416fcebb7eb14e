// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "outputs/outputhandle.h"

#include "core/gpipool.h"

#include <climits>
#include <cmath>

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

struct SetUp
{
    GpiRef<IGpiOutputHandle> handle;
    Range range;
    bool written = false;
    bool found = false;
    bool adopted = false;
    int raw = 0;
};

} // namespace

CGPIOutputHandle::CGPIOutputHandle(QObject *parent) : CGPIBase(parent, GPIT_OutputHandle) {}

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
    if (m_maximum == m_minimum)
        return 0.0f;
    // In 64 bits: the differences of two ints may not fit in one.
    const qint64 offset = qint64(raw) - m_minimum;
    const qint64 span = qint64(m_maximum) - m_minimum;
    return static_cast<float>(offset) / static_cast<float>(span);
}

void CGPIOutputHandle::setAdoptValue(bool adopt)
{
    if (m_adopt->exchange(adopt) != adopt)
        emit adoptValueChanged();
}

void CGPIOutputHandle::setValue(const float &value)
{
    if (!std::isfinite(value))
        return;
    m_mayAdopt = false;
    if (!writesHeld()) {
        send(value);
        return;
    }
    // Scaled again, on the range of the GPI the lookup ends with.
    const int raw = rawOf({m_minimum, m_maximum, m_startValue}, value);
    m_heldRaw = raw;
    holdWrite(HeldValue, [this, value] {
        m_heldRaw.reset();
        send(value);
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
    setUp->range = {m_minimum, m_maximum, m_startValue};
    const std::shared_ptr<std::atomic<bool>> adopt = m_mayAdopt ? m_adopt : nullptr;
    auto work = [gpis = connection(), setUp, name, adopt] {
        if (!name.isEmpty())
            setUp->handle = gpis->lookup<IGpiOutputHandle>(name, IID_IGpiOutputHandle);
        Range &range = setUp->range;
        if (setUp->handle && FAILED(GpiOutcome::call("GetRange", [&] {
                return setUp->handle->GetRange(&range.minimum, &range.maximum, &range.start);
            })))
            return;
        setUp->found = static_cast<bool>(setUp->handle);
        if (setUp->found && adopt && adopt->load()) {
            setUp->adopted = SUCCEEDED(
                GpiOutcome::call("GetValue", [&] { return setUp->handle->GetValue(&setUp->raw); }));
            return;
        }
        // Also without a GPI, on the range kept from before: only the last
        // raw value moves then.
        setUp->raw = rawOf(range, static_cast<float>(range.start));
        setUp->written = true;
        if (setUp->handle)
            GpiPool::call("SetValue", [&] { return setUp->handle->SetValue(setUp->raw); });
    };
    return {work, [this, setUp] {
                m_handle = setUp->handle;
                if (setUp->found)
                    m_mayAdopt = false;
                m_minimum = setUp->range.minimum;
                m_maximum = setUp->range.maximum;
                m_startValue = setUp->range.start;
                // A held value is announced by its own write.
                if (setUp->written || (setUp->adopted && !m_heldRaw))
                    announce(setUp->raw);
            }};
}
