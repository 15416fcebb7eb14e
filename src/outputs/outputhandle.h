// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpibase.h"
#include "core/gpiref.h"

#include <atomic>
#include <memory>
#include <optional>

// An analogue output: QML sees the GPI's raw integer as a fraction of the
// range the GPI reports, 0 at its minimum and 1 at its maximum.
class CGPIOutputHandle : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(float value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool adoptValue READ adoptValue WRITE setAdoptValue NOTIFY adoptValueChanged)

public:
    explicit CGPIOutputHandle(QObject *parent = nullptr);
    ~CGPIOutputHandle() override;

    // A value written while a lookup is pending reads as written.
    float value() const;
    // Not clamped to the range; a NaN or infinite fraction is ignored.
    void setValue(const float &value);
    // Whether the first GPI found gives `value` instead of being driven to
    // its start value. Read when that lookup decides, whenever it was set.
    bool adoptValue() const { return m_adopt->load(std::memory_order_relaxed); }
    void setAdoptValue(bool adopt);

signals:
    void valueChanged();
    void adoptValueChanged();

protected:
    Run creation(const QString &name) override;

private:
    enum HeldWrite
    {
        HeldValue
    };
    struct SetUp;

    float fractionOf(int raw) const;
    void send(float value);
    void announce(int raw);

    // Replaced only when a set-up is swapped in.
    GpiRef<IGpiOutputHandle> m_handle;
    // The raw value of a fraction written while writes are held.
    std::optional<int> m_heldRaw;
    int m_lastRaw = 0;
    int m_maximum = 0;
    int m_minimum = 0;
    int m_startValue = 0;
    // Shared with the set-ups, which may start before it is set.
    const std::shared_ptr<std::atomic<bool>> m_adopt = std::make_shared<std::atomic<bool>>(false);
    // Until a GPI of the server is swapped in or QML writes a value.
    bool m_mayAdopt = true;
    // The latest set-up prepared, for held writes made once the object went.
    const std::shared_ptr<std::shared_ptr<SetUp>> m_latest;
};
