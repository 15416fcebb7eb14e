// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpibase.h"
#include "core/gpiref.h"

#include <memory>
#include <optional>

// A GPI whose value is one integer state that QML sets. Without a GPI of the
// requested name and type on the server it drives a local default output, so
// that `state` always has somewhere to live.
class CGPIOutputTypeBase : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(int state READ state WRITE setState NOTIFY stateChanged)

public:
    CGPIOutputTypeBase(QObject *parent, GpiType type);
    ~CGPIOutputTypeBase() override;

    // Asks the GPI every time: others may change an output behind our back.
    // A state written while a lookup is pending reads as written.
    int state() const;
    void setState(const int &state);

signals:
    void stateChanged();

protected:
    // What a held write is of.
    enum HeldWrite
    {
        HeldState,
        HeldPulse
    };

    Run creation(const QString &name) override;

    // Asks the GPI held to pulse, if there is one.
    void pulse(int iTimeInterval);
    // Holds a pulse, made as QML asked for it.
    void holdPulse(int iTimeInterval);

private:
    struct SetUp;
    // The output of the latest set-up, once its work has returned.
    static IVelOutputGPI *latestOutput(const std::shared_ptr<std::shared_ptr<SetUp>> &latest);

    // SetState unless the GPI reads that state already; whether it was called.
    bool writeState(int state);

    // Replaced only when a set-up is swapped in.
    GpiRef<IVelOutputGPI> m_output;
    // The last state written while writes are held, and its place among them.
    std::optional<int> m_heldState;
    quint64 m_heldSerial = 0;
    // The state QML set last, or the one a rename drove the GPI to; and
    // whether the GPI was pulsed since, so that it may read a pulse's state.
    int m_setState = 0;
    bool m_pulsed = false;
    // The latest set-up prepared, for held writes made once the object went.
    const std::shared_ptr<std::shared_ptr<SetUp>> m_latest;
};
