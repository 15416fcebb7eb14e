// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpibase.h"
#include "core/gpiref.h"

#include <memory>
#include <optional>

// An analogue output: QML sees the GPI's raw integer as a fraction of the
// range the GPI reports, 0 at its minimum and 1 at its maximum.
class CGPIOutputHandle : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(float value READ value WRITE setValue NOTIFY valueChanged)

public:
    explicit CGPIOutputHandle(QObject *parent = nullptr);
    ~CGPIOutputHandle() override;

    // A value written while a lookup is pending reads as written.
    float value() const;
    // Not clamped to the range; a NaN or infinite fraction is ignored.
    void setValue(const float &value);

signals:
    void valueChanged();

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
    // The latest set-up prepared, for held writes made once the object went.
    const std::shared_ptr<std::shared_ptr<SetUp>> m_latest;
};
