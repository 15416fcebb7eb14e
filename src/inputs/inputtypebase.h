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

public:
    CGPIInputTypeBase(QObject *parent, GpiType type);

    int state() const { return m_state; }

signals:
    void stateChanged();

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

    // Replaced only when a set-up is swapped in.
    GpiRef<IVelInputGPI> m_input;

    // The counters and state of the last successful read; none after a set-up
    // whose read failed, so that the next read that succeeds is the baseline.
    bool m_counted = false;
    int m_firstCounter = 0;
    int m_secondCounter = 0;
    int m_lastReadState = 0;
    int m_state = 0;
    // Counts the reactions' reads, so that a set-up that kept its GPI does not
    // take a read older than theirs as its baseline.
    quint64 m_reads = 0;
    InputWorker m_worker{InputWorker::Events::Two};
};
