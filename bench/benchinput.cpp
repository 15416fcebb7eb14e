// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "benchinput.h"

namespace {

// Opens the two edge events once by name and keeps the handles for its lifetime, while flip()
// changes the server and this object's copy of the state together; OpenEventW gives null for an
// event that does not exist, which isOpen() reports.
HANDLE openEvent(const QString &name)
{
    return OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE,
                      reinterpret_cast<LPCWSTR>(name.utf16()));
}

} // namespace

BenchInput::BenchInput(FakeGpiServer &server, const QString &name)
    : m_server(server), m_name(name), m_rise(openEvent(server.firstEventName(name))),
      m_fall(openEvent(server.secondEventName(name))), m_state(server.gpi(name).state)
{}

BenchInput::~BenchInput()
{
    if (m_rise)
        CloseHandle(m_rise);
    if (m_fall)
        CloseHandle(m_fall);
}

HANDLE BenchInput::flip()
{
    // Any nonzero state counts as high, so a start at 3 flips to 0 as a falling edge.
    m_state = m_state == 0 ? 1 : 0;
    const bool rise = m_state == 1;
    m_server.modify(m_name, [rise](FakeGpi &g) {
        g.state = rise ? 1 : 0;
        if (rise)
            ++g.first;
        else
            ++g.second;
    });
    return rise ? m_rise : m_fall;
}
