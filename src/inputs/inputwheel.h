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

public:
    explicit CGPIInputWheel(QObject *parent = nullptr);

    int state() const { return m_state; }

signals:
    void stateChanged();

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

    // Replaced only when a set-up is swapped in.
    GpiRef<IGpiInputWheel> m_wheel;
    bool m_counted = false;
    int m_firstCounter = 0;
    int m_secondCounter = 0;
    int m_position = 0;
    int m_state = 0;
    // Counts the reactions' reads, so that a set-up that kept its GPI does not
    // add a read older than theirs.
    quint64 m_reads = 0;
    InputWorker m_worker{InputWorker::Events::One};
};
