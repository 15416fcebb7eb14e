// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QAbstractEventDispatcher>

#include <condition_variable>
#include <mutex>

class QWinEventNotifier;

// The event dispatcher of an input's worker thread. That thread spends its
// life blocked in the waiter's wait, outside any event loop, and afterwards
// only runs its event loop until it is quit. Qt's own dispatchers would give
// every worker a descriptor (Unix) or a message window (Windows) that nothing
// uses; this one owns neither: it blocks on a condition variable and delivers
// posted events only. Timers and socket notifiers are not served here.
class WorkerDispatcher final : public QAbstractEventDispatcher
{
public:
    WorkerDispatcher() = default;
    ~WorkerDispatcher() override;

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    void registerSocketNotifier(QSocketNotifier *) override {}
    void unregisterSocketNotifier(QSocketNotifier *) override {}
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    bool hasPendingEvents() override;
    void registerTimer(int, int, Qt::TimerType, QObject *) override {}
    void flush() override {}
#else
    void registerTimer(int, qint64, Qt::TimerType, QObject *) override {}
#endif
    bool unregisterTimer(int) override
    {
        return false;
    }
    bool unregisterTimers(QObject *) override
    {
        return false;
    }
    QList<TimerInfo> registeredTimers(QObject *) const override
    {
        return {};
    }
    int remainingTime(int) override
    {
        return -1;
    }
    // Windows' dispatcher interface has these as well (they override there);
    // declared everywhere, so that no platform needs a variant of this class.
    virtual bool registerEventNotifier(QWinEventNotifier *)
    {
        return false;
    }
    virtual void unregisterEventNotifier(QWinEventNotifier *) {}
    void wakeUp() override;
    void interrupt() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Set by wakeUp() and interrupt(), consumed by the blocking wait, so that a
    // wake-up that comes before the wait is not lost.
    bool m_woken = false;
};
