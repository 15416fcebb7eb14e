// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpibase.h"
#include "core/gpiref.h"
#include "inputs/inputworker.h"

// An endless rotary control, GPIInputWheel in QML: the GPI's two step
// counters folded into one signed position, so that no step between two
// events is lost.
class CGPIInputWheel : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(int state READ state NOTIFY stateChanged)
    Q_PROPERTY(double changeTime READ changeTime NOTIFY changeSeen)
    Q_PROPERTY(int changeCount READ changeCount NOTIFY changeSeen)

public:
    explicit CGPIInputWheel(QObject *parent = nullptr);

    int state() const { return m_state; }
    // When the worker saw the last change (gpiMonotonicMs(); 0 before any),
    // and the GPI's step counters summed, so that changes folded into
    // one reaction show as a jump.
    double changeTime() const { return m_changeTime; }
    int changeCount() const { return m_changeCount; }

signals:
    void stateChanged();
    // Before the state it brings is published.
    void changeSeen();

protected:
    Run creation(const QString &name) override;

private slots:
    void OnEvent();

private:
    struct SetUp;
    void apply(SetUp &setUp);
    // Adds what the counters moved since the last read to the position; the
    // first read after a failed one is only the baseline.
    void count(int first, int second);
    void publish();
    void noteCounts(double time);

    // Replaced only when a set-up is swapped in.
    GpiRef<IGpiInputWheel> m_wheel;
    bool m_counted = false;
    int m_firstCounter = 0;
    int m_secondCounter = 0;
    int m_position = 0;
    int m_state = 0;
    double m_changeTime = 0.0;
    int m_changeCount = 0;
    // Counts the reactions' reads, so that a set-up that kept its GPI does not
    // add a read older than theirs.
    quint64 m_reads = 0;
    InputWorker m_worker{InputWorker::Events::One};
};
