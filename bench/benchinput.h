// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "fakegpiserver.h"

#include "platform/win32.h"

#include <QString>

// The hardware side of one state input of the fake server, driven the way a
// GPI server does it: change the counters and the state, then set the named
// event of that edge. Holds its own handles to the GPI's two events.
class BenchInput
{
public:
    BenchInput(FakeGpiServer &server, const QString &name);
    ~BenchInput();
    BenchInput(const BenchInput &) = delete;
    BenchInput &operator=(const BenchInput &) = delete;

    bool isOpen() const { return m_rise && m_fall; }
    // One transition: the state flips and the counter of that edge grows.
    // Returns the event that announces it; nothing is signalled yet.
    HANDLE flip();
    static void announce(HANDLE event) { SetEvent(event); }
    // The state the server now reports.
    int state() const { return m_state; }
    const QString &name() const { return m_name; }

private:
    FakeGpiServer &m_server;
    const QString m_name;
    HANDLE m_rise = nullptr;
    HANDLE m_fall = nullptr;
    int m_state = 0;
};
