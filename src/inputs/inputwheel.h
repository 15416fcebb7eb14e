// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpibase.h"
#include "inputs/gpiinput.h"
#include "inputs/wraparound.h"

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

    WheelProtocol(std::function<void()> changed, std::function<void(int, bool)> seen)
        : m_changed(std::move(changed)), m_seen(std::move(seen))
    {}

    static ComPtr<Gpi> fallback() { return {}; }
    static GpiEvents open(const QString &name, Gpi &gpi) { return openEventOf(name, gpi); }
    static bool readSetUp(Gpi &gpi, Reading &reading)
    {
        int ignored = 0;
        return SUCCEEDED(GpiOutcome::call(
            "GetCounts", [&] { return gpi.GetCounts(&reading.first, &reading.second, &ignored); }));
    }
    Reading last() const { return m_last; }
    void setUp(const Reading *reading, bool kept)
    {
        if (!kept) {
            // A new GPI adds its whole counter difference to the position
            // reached so far; a kept one only what it moved since the last read.
            m_counted = reading != nullptr;
            m_last = Reading();
        }
        if (reading)
            count(*reading, false);
    }
    void changed(Gpi &gpi, quint64 &reads)
    {
        // A success that writes nothing moves nothing; a failed read changes
        // nothing, whatever it wrote.
        Reading read = m_last;
        int ignored = 0;
        if (FAILED(gpi.GetCounts(&read.first, &read.second, &ignored)))
            return;
        ++reads;
        const bool moved =
            m_counted && (read.first != m_last.first || read.second != m_last.second);
        count(read, moved);
    }

    int position() const { return m_position; }

private:
    // Adds what the counters moved since the last read to the position; the
    // first read after a failed one is only the baseline. `woken`: the
    // worker's wake-up brought the move.
    void count(const Reading &reading, bool woken)
    {
        const int before = m_position;
        if (m_counted)
            m_position = wrapAdd(m_position, wrapSub(wrapSub(reading.first, m_last.first),
                                                     wrapSub(reading.second, m_last.second)));
        m_counted = true;
        m_last = reading;
        m_seen(wrapAdd(reading.first, reading.second), woken);
        if (m_position != before)
            m_changed();
    }

    const std::function<void()> m_changed;
    const std::function<void(int, bool)> m_seen;
    bool m_counted = false;
    Reading m_last;
    int m_position = 0;
};

// An endless rotary control, GPIInputWheel in QML.
class CGPIInputWheel : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(int state READ state NOTIFY stateChanged)
    Q_PROPERTY(double changeTime READ changeTime NOTIFY changeSeen)
    Q_PROPERTY(int changeCount READ changeCount NOTIFY changeSeen)

public:
    explicit CGPIInputWheel(QObject *parent = nullptr) : CGPIBase(parent, GPIT_InputWheel) {}

    int state() const { return m_input.protocol().position(); }
    // When the worker saw the last change, and the GPI's step counters
    // summed.
    double changeTime() const { return m_input.changeTime(); }
    int changeCount() const { return m_input.changeCount(); }

signals:
    void stateChanged();
    // Before the state it brings is published.
    void changeSeen();

protected:
    Run creation(const QString &name) override { return m_input.creation(connection(), name); }

private slots:
    void OnEvent() { m_input.react(); }

private:
    GpiInput<WheelProtocol> m_input{this, [this] { OnEvent(); }, [this] { emit stateChanged(); },
                                    [this] { emit changeSeen(); }};
};
