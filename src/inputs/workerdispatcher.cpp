// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/workerdispatcher.h"

#include <QCoreApplication>

WorkerDispatcher::~WorkerDispatcher()
{
    // A quit() may still be inside interrupt() as the thread finishes; Qt
    // orders the two with a lock of its own, this makes the order explicit.
    std::lock_guard<std::mutex> lock(m_mutex);
}

bool WorkerDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    emit awake();
    QCoreApplication::sendPostedEvents();
    if (!(flags & QEventLoop::WaitForMoreEvents))
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_woken) {
        emit aboutToBlock();
        m_wake.wait(lock, [this] { return m_woken; });
    }
    // The caller's loop calls again and delivers what woke it.
    m_woken = false;
    return true;
}

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
bool WorkerDispatcher::hasPendingEvents()
{
    // Qt's own answer is private to it; nothing asks a worker thread.
    return false;
}
#endif

void WorkerDispatcher::wakeUp()
{
    // Notified under the lock: once the thread sees m_woken it may quit, and
    // Qt then deletes this dispatcher.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_woken = true;
    m_wake.notify_one();
}

void WorkerDispatcher::interrupt()
{
    wakeUp();
}
