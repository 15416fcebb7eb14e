// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QEventLoop>

// Runs the event loop until tick() has been called `count` times; the time-out
// of wait() is a safety bound on a hung benchmark, not a poll.
class Countdown
{
public:
    explicit Countdown(int count) : m_remaining(count) {}

    void tick()
    {
        if (--m_remaining == 0)
            m_loop.quit();
    }
    void reset(int count) { m_remaining = count; }
    int remaining() const { return m_remaining; }
    bool wait(int timeoutMs = 120000);

private:
    int m_remaining;
    QEventLoop m_loop;
};
