// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "core/gpipool.h"

#include "core/gpibase.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <list>

namespace {

struct Activity
{
    QString gpi;
    std::atomic<const char *> call{nullptr};
};

thread_local Activity *t_current = nullptr;

class Pool
{
public:
    Pool() : m_pool(new QThreadPool)
    {
        // As many as Qt's global pool: every thread of a pool holds an event
        // dispatcher, and with it a descriptor, of its own.
        m_pool->setMaxThreadCount(qMax(QThread::idealThreadCount(), 4));
        // Made first, so that it outlives this pool for the warning at exit.
        lcGpiEnumerator();
    }
    // The pool itself is left to the end of the process: deleting it, or
    // QThreadPool::waitForDone(), would wait for stuck work, and only join
    // idle threads otherwise.
    ~Pool()
    {
        QMutexLocker lock(&m_mutex);
        const QDeadlineTimer grace(GpiPool::kExitGraceMs);
        while (!m_running.empty()) {
            // Qt 5.11 waits for milliseconds, not until a deadline.
            if (!m_idle.wait(&m_mutex, grace.remainingTime()))
                break;
        }
        if (!m_running.empty()) {
            const Activity &stuck = m_running.front();
            const char *call = stuck.call.load();
            qCWarning(lcGpiEnumerator).nospace()
                << "Not waiting at exit for " << m_running.size()
                << " GPI task(s) stuck in the server, the first for " << stuck.gpi << " in "
                << (call ? call : "its start");
        }
    }

    QThreadPool *const m_pool;
    QMutex m_mutex;
    QWaitCondition m_idle; // the last running work has returned
    std::list<Activity> m_running;
};

Pool &instance()
{
    static Pool pool;
    return pool;
}

} // namespace

QFuture<void> GpiPool::run(const QString &gpi, std::function<void()> work)
{
    Pool &pool = instance();
    return QtConcurrent::run(pool.m_pool, [&pool, gpi, work = std::move(work)]() mutable {
        std::list<Activity>::iterator activity;
        {
            QMutexLocker lock(&pool.m_mutex);
            activity = pool.m_running.emplace(pool.m_running.end());
            activity->gpi = gpi;
        }
        t_current = &*activity;
        work();
        // What the work holds goes before the future reports it finished.
        work = nullptr;
        t_current = nullptr;
        QMutexLocker lock(&pool.m_mutex);
        pool.m_running.erase(activity);
        if (pool.m_running.empty())
            pool.m_idle.wakeAll();
    });
}

void GpiPool::enterCall(const char *call)
{
    if (t_current)
        t_current->call.store(call);
}

QThreadPool *GpiPool::pool()
{
    return instance().m_pool;
}
