// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpibase.h"
#include "inputs/gpiinput.h"

// The state inputs' protocol: the GPI's two events, and the transitions
// counted between two reads replayed one by one, so that QML sees each.
class StateProtocol
{
public:
    using Gpi = IVelInputGPI;
    static const IID &iid() { return IID_IVelInputGPI; }
    static constexpr InputWorker::Events kEvents = InputWorker::Events::Two;
    struct Reading
    {
        int first = 0;
        int second = 0;
        int state = 0;
    };

    explicit StateProtocol(std::function<void()> changed) : m_changed(std::move(changed)) {}

    static ComPtr<Gpi> fallback();
    static GpiEvents open(const QString &name, Gpi &gpi);
    static bool readSetUp(Gpi &gpi, Reading &reading);
    Reading last() const { return m_last; }
    void setUp(const Reading *reading, bool kept);
    void changed(Gpi &gpi, quint64 &reads);

    int state() const { return m_state; }

private:
    // The first read is the starting point, not a transition; a binding
    // still learns of a state that differs from the one it shows.
    void baseline(const Reading &reading);
    void updateState(int state);

    const std::function<void()> m_changed;
    // The last successful read; none after a set-up whose read failed, so
    // that the next read that succeeds is the baseline.
    bool m_counted = false;
    Reading m_last;
    int m_state = 0;
};

// Base of the inputs whose value is an on/off state changed by the hardware.
class CGPIInputTypeBase : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(int state READ state NOTIFY stateChanged)

public:
    CGPIInputTypeBase(QObject *parent, GpiType type);

    int state() const { return m_input.protocol().state(); }

signals:
    void stateChanged();

protected:
    Run creation(const QString &name) override { return m_input.creation(connection(), name); }
    const GpiRef<IVelInputGPI> &input() const { return m_input.gpi(); }

private slots:
    void OnEvent() { m_input.react(); }

private:
    GpiInput<StateProtocol> m_input{this, [this] { OnEvent(); }, [this] { emit stateChanged(); }};
};
