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

    StateProtocol(std::function<void()> changed, std::function<void(int, bool)> seen)
        : m_changed(std::move(changed)), m_seen(std::move(seen))
    {}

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
    const std::function<void(int, bool)> m_seen;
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
    Q_PROPERTY(double changeTime READ changeTime NOTIFY changeSeen)
    Q_PROPERTY(int changeCount READ changeCount NOTIFY changeSeen)

public:
    CGPIInputTypeBase(QObject *parent, GpiType type);

    int state() const { return m_input.protocol().state(); }
    // When the worker saw the last change, and the GPI's transition counters
    // summed.
    double changeTime() const { return m_input.changeTime(); }
    int changeCount() const { return m_input.changeCount(); }

signals:
    void stateChanged();
    // Before the state changes it brings are replayed.
    void changeSeen();

protected:
    using Extra = GpiInput<StateProtocol>::Extra;
    Run creation(const QString &name) override
    {
        return m_input.creation(connection(), name, extra());
    }
    const GpiRef<IVelInputGPI> &input() const { return m_input.gpi(); }
    // A type's own read of the input each set-up ends with.
    virtual Extra extra() { return {}; }

private slots:
    void OnEvent() { m_input.react(); }

private:
    GpiInput<StateProtocol> m_input{this, [this] { OnEvent(); }, [this] { emit stateChanged(); },
                                    [this] { emit changeSeen(); }};
};
