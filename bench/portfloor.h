// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "latencyprobe.h"

#include "platform/win32.h"

#include <QObject>

#include <functional>
#include <thread>

// The least any waiter on the port can do: block on the same kind of events
// and, woken, post a call to the main thread.
class PortFloor
{
public:
    PortFloor(QObject *context, std::function<void()> reaction)
        : m_context(context), m_reaction(std::move(reaction))
    {
        m_thread = std::thread([this] {
            const HANDLE handles[] = {m_event, m_stop, m_second};
            while (WaitForMultipleObjects(3, handles, FALSE, INFINITE) == WAIT_OBJECT_0)
                QMetaObject::invokeMethod(m_context, m_reaction, Qt::QueuedConnection);
        });
    }
    ~PortFloor()
    {
        SetEvent(m_stop);
        m_thread.join();
        CloseHandle(m_event);
        CloseHandle(m_stop);
        CloseHandle(m_second);
    }
    void change(LatencyProbe &probe)
    {
        probe.markSent();
        SetEvent(m_event);
    }
    PortFloor(const PortFloor &) = delete;
    PortFloor &operator=(const PortFloor &) = delete;

private:
    QObject *m_context;
    std::function<void()> m_reaction;
    const HANDLE m_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const HANDLE m_stop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const HANDLE m_second = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::thread m_thread;
};
