// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpibase.h"
#include "inputs/gpiinput.h"

// The wheel's protocol: the GPI's two step counters folded into one signed
// position, so that no step between two events is lost.
class WheelProtocol
{
public:
    using Gpi = IGpiInputWheel;
    static const IID &iid() { return IID_IGpiInputWheel; }
    static constexpr InputWorker::Events kEvents = InputWorker::Events::One;
    struct Reading
    {
        int first = 0;
        int second = 0;
    };

    explicit WheelProtocol(std::function<void()> changed) : m_changed(std::move(changed)) {}

    static ComPtr<Gpi> fallback() { return {}; }
    static GpiEvents open(const QString &name, Gpi &gpi) { return openEventOf(name, gpi); }
    static bool readSetUp(Gpi &gpi, Reading &reading);
    Reading last() const { return m_last; }
    void setUp(const Reading *reading, bool kept);
    void changed(Gpi &gpi, quint64 &reads);

    int position() const { return m_position; }

private:
    // Adds what the counters moved since the last read to the position; the
    // first read after a failed one is only the baseline.
    void count(const Reading &reading);

    const std::function<void()> m_changed;
    bool m_counted = false;
    Reading m_last;
    int m_position = 0;
};

// An endless rotary control, GPIInputWheel in QML.
class CGPIInputWheel : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(int state READ state NOTIFY stateChanged)

public:
    explicit CGPIInputWheel(QObject *parent = nullptr);

    int state() const { return m_input.protocol().position(); }

signals:
    void stateChanged();

protected:
    Run creation(const QString &name) override { return m_input.creation(connection(), name); }

private slots:
    void OnEvent() { m_input.react(); }

private:
    GpiInput<WheelProtocol> m_input{this, [this] { OnEvent(); }, [this] { emit stateChanged(); }};
};
