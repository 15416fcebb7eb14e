// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpibase.h"
#include "core/gpiref.h"
#include "inputs/inputworker.h"

// Base of the inputs whose value is an on/off state changed by the hardware.
// Follows the GPI through its two named events and replays the transitions
// counted between two reads, so that QML sees each of them.
class CGPIInputTypeBase : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(int state READ state NOTIFY stateChanged)
    Q_PROPERTY(double changeTime READ changeTime NOTIFY changeSeen)
    Q_PROPERTY(int changeCount READ changeCount NOTIFY changeSeen)

public:
    CGPIInputTypeBase(QObject *parent, GpiType type);

    int state() const { return m_state; }
    // When the worker saw the last change (gpiMonotonicMs(); 0 before any),
    // and the GPI's transition counters summed, so that changes folded into
    // one reaction show as a jump.
    double changeTime() const { return m_changeTime; }
    int changeCount() const { return m_changeCount; }

signals:
    void stateChanged();
    // Before the state changes it brings are replayed.
    void changeSeen();

protected:
    Run creation(const QString &name) override;
    const GpiRef<IVelInputGPI> &input() const { return m_input; }
    // A type's own read of the input a set-up ends with: `read` runs on the
    // pool after the base's set-up, `apply` on the object's thread after the
    // swap. Prepared with each creation.
    struct ExtraRead
    {
        std::function<void(IVelInputGPI *input)> read;
        std::function<void()> apply;
    };
    virtual ExtraRead extraRead() { return {}; }

private slots:
    void OnEvent();

private:
    struct SetUp;
    void apply(SetUp &setUp);
    void updateState(int state);
    void noteCounts(int first, int second, double time);

    // Replaced only when a set-up is swapped in.
    GpiRef<IVelInputGPI> m_input;

    // The counters and state of the last successful read; none after a set-up
    // whose read failed, so that the next read that succeeds is the baseline.
    bool m_counted = false;
    int m_firstCounter = 0;
    int m_secondCounter = 0;
    int m_lastReadState = 0;
    int m_state = 0;
    double m_changeTime = 0.0;
    int m_changeCount = 0;
    // Counts the reactions' reads, so that a set-up that kept its GPI does not
    // take a read older than theirs as its baseline.
    quint64 m_reads = 0;
    InputWorker m_worker{InputWorker::Events::Two};
};
