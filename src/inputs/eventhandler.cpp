// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/eventhandler.h"

// The stop event is auto-reset and starts unsignalled, so a Stop() that precedes the wait stays
// pending and still ends the loop.
EventHandler::EventHandler(QObject *parent, HANDLE gpiEvent, HANDLE secondGpiEvent)
    : QObject(parent), m_gpiEvent(gpiEvent), m_secondGpiEvent(secondGpiEvent),
      m_stopEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{}

EventHandler::~EventHandler()
{
    if (m_stopEvent)
        CloseHandle(m_stopEvent);
}

void EventHandler::Start()
{
    if (!m_stopEvent || !m_gpiEvent)
        return;
    // The stop event sits between the two GPI events: a signalled first event
    // is still served before a pending stop.
    const HANDLE handles[] = {m_gpiEvent, m_stopEvent, m_secondGpiEvent};
    // Leaves out the null last handle, on which the wait would fail.
    const DWORD count = m_secondGpiEvent ? 3 : 2;
    for (;;) {
        const DWORD result = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
        // Index 1 is the stop event; WAIT_FAILED also ends here.
        if (result != WAIT_OBJECT_0 && result != WAIT_OBJECT_0 + 2)
            return;
        OnEvent();
        emit Event();
    }
}

void EventHandler::Stop()
{
    if (m_stopEvent)
        SetEvent(m_stopEvent);
}

void EventHandler::OnEvent() {}
