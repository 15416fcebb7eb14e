// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "core/gpipool.h"

#include "core/gpiapartment.h"
#include "core/gpilog.h"

#include <QCoreApplication>
#include <QFutureInterface>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Where the pool's watch runs: the application's thread, reached by a queued
// call by name, so that nothing the plug-in makes crosses threads other than
// under the pool's lock.
class GpiPoolWatch : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void run();
};

namespace {

struct Task
{
    QString gpi;
    std::function<void()> work;
    // Only what a caller waits for has a future: a release has none.
    std::optional<QFutureInterface<void>> future;
    // The server call the task is in, if any, and since when.
    std::atomic<const char *> call{nullptr};
    std::chrono::steady_clock::time_point since;
    // In its call for longer than kStuckMs while the pool was full: no
    // longer counted among the busy threads.
    bool stuck = false;
};

constexpr std::chrono::milliseconds kStuckMs{GpiPool::kStuckCallMs};
constexpr int kMaxThreads = GpiPool::kMaxThreads;

enum class Phase
{
    Open,
    // The process ends: nothing new starts, running work has its grace.
    Exiting,
    // The grace is over: what still runs is left to the end of the process.
    Abandoned
};

class Threads
{
public:
    void run(std::shared_ptr<Task> task);
    void startThreads();
    void loop();
    void scheduleWatch();
    void watch();
    void markStuck(std::chrono::steady_clock::time_point now);
    void execute(Task &task);
    // False if the pool had ended already.
    bool exit();
    // What whenGraceEnds() asked for.
    void graceEnded()
    {
        if (void (*report)() = m_graceEnded.load())
            report();
    }
    // Where a thread stops for good once its work is abandoned, touching
    // nothing that the end of the process destroys.
    [[noreturn]] void park(std::unique_lock<std::mutex> &lock)
    {
        for (;;)
            m_parked.wait(lock);
    }
    // Notes the call the calling pool thread is in (null: none); false on
    // any other thread.
    bool noteCall(const char *call)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto current = m_current.find(std::this_thread::get_id());
        if (current == m_current.end())
            return false;
        if (m_phase.load() == Phase::Abandoned)
            park(lock);
        if (Task *task = current->second) {
            task->call.store(call);
            if (call) {
                task->since = std::chrono::steady_clock::now();
                scheduleWatch();
            } else if (task->stuck) {
                // Back from the server: among the busy threads again.
                task->stuck = false;
                ++m_busy;
                // A later hang is told again.
                if (--m_stuck == 0)
                    m_warnedStuck = m_warnedFull = false;
            }
        }
        return true;
    }
    // Work waits although threads could be added for it.
    bool waiting() const { return qint64(m_queue.size()) > m_threads - qint64(m_running.size()); }

    std::mutex m_mutex;
    std::condition_variable m_work;   // work queued, or more threads allowed
    std::condition_variable m_idle;   // the last running task has finished
    std::condition_variable m_parked; // never signalled
    std::deque<std::shared_ptr<Task>> m_queue;
    std::list<Task *> m_running;
    // The task each pool thread runs, null while it waits. Not thread-local
    // storage: the plug-in is loaded as a module, whose dynamic TLS the leak
    // checker cannot always follow.
    std::map<std::thread::id, Task *> m_current;
    // Work dropped at exit: neither run nor destroyed, since destroying it
    // could call the server.
    std::vector<std::shared_ptr<Task>> m_dropped;
    int m_threads = 0;
    // Running tasks, those stuck in the server apart.
    int m_busy = 0;
    int m_stuck = 0;
    bool m_watchScheduled = false;
    GpiPoolWatch *m_watcher = nullptr;
    bool m_warnedStuck = false;
    bool m_warnedFull = false;
    int m_max = qMax(QThread::idealThreadCount(), 4);
    int m_failStarts = 0;
    bool m_startFailed = false;
    int m_retryMs = 0;
    bool m_retryScheduled = false;
    std::atomic<Phase> m_phase{Phase::Open};
    std::atomic<void (*)()> m_graceEnded{nullptr};
};

class PoolThread : public QThread
{
public:
    explicit PoolThread(Threads &threads) : m_threads(threads) {}

private:
    void run() override { m_threads.loop(); }

    Threads &m_threads;
};

Threads &threads();

void exitPool()
{
    // A lookup waiting for the application's thread would otherwise hold
    // the grace to its end.
    GpiApartment::closeObjectThread();
    Threads &pool = threads();
    if (pool.exit())
        pool.graceEnded();
}

// Without an application object there is no earlier point than the statics'
// end, which on Windows comes after the other threads were stopped.
class ExitGuard
{
public:
    ExitGuard() { qAddPostRoutine(exitPool); }
    ~ExitGuard() { exitPool(); }
    ExitGuard(const ExitGuard &) = delete;
    ExitGuard &operator=(const ExitGuard &) = delete;
};

Threads &threads()
{
    // Never destroyed: pool threads may reach it while the process ends.
    static Threads *const threads = new Threads;
    // The grace runs as the application object goes, while every thread
    // still runs and before any library's statics are destroyed (a server's
    // among them). Later, Windows has ended the other threads by the time a
    // DLL's statics go, and holds the runtime's exit lock while a program's
    // go, which a pool thread registering a static of its own waits for.
    static const ExitGuard guard;
    return *threads;
}

void Threads::run(std::shared_ptr<Task> task)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_phase.load() != Phase::Open) {
        m_dropped.push_back(std::move(task));
        return;
    }
    m_queue.push_back(std::move(task));
    m_work.notify_one();
    startThreads();
    scheduleWatch();
}

// With the lock held. A thread the system refuses leaves the work queued for
// the threads there are; with none at all, starting is tried again after a
// pause that grows.
void Threads::startThreads()
{
    bool failed = false;
    // A thread for each call stuck in the server, up to the bound.
    const int allowed = qMax(m_max, qMin(m_max + m_stuck, kMaxThreads));
    while (waiting() && m_threads < allowed) {
        if (m_failStarts > 0) {
            --m_failStarts;
            failed = true;
            break;
        }
        // A thread of Qt's own, so that Qt's work in it stays Qt's in
        // the thread sanitizer's eyes. Never deleted: it runs to the end of
        // the process.
        auto *thread = new PoolThread(*this);
        thread->start();
        if (!thread->isRunning()) {
            delete thread;
            failed = true;
            break;
        }
        ++m_threads;
        m_startFailed = false;
        m_retryMs = 0;
    }
    if (!failed) {
        if (m_stuck > 0 && waiting() && m_threads >= kMaxThreads && !m_warnedFull) {
            m_warnedFull = true;
            qCWarning(lcGpiEnumerator).nospace()
                << "GPI work waits for a thread: " << m_threads << " in all, " << m_stuck
                << " stuck in the server";
        }
        return;
    }
    if (!m_startFailed)
        qCWarning(lcGpiEnumerator).nospace()
            << "Cannot start a GPI thread (" << m_threads << " running); work waits for a thread";
    m_startFailed = true;
    QCoreApplication *app = QCoreApplication::instance();
    if (m_threads > 0 || m_retryScheduled || !app)
        return;
    m_retryScheduled = true;
    m_retryMs = qBound(10, m_retryMs * 2, 1000);
    QTimer::singleShot(m_retryMs, app, [this] {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_retryScheduled = false;
        if (m_phase.load() == Phase::Open)
            startThreads();
    });
}

void Threads::loop()
{
    // For the thread's whole life, which is the process's: the multithreaded
    // apartment then stays while the pool has a thread, so that the server's
    // library stays loaded for the releases queued after an object, and its
    // apartment, went.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::unique_lock<std::mutex> lock(m_mutex);
    Task *&current = m_current[std::this_thread::get_id()];
    for (;;) {
        m_work.wait(lock, [this] {
            return m_phase.load() != Phase::Open || (!m_queue.empty() && m_busy < m_max);
        });
        if (m_phase.load() != Phase::Open)
            park(lock);
        std::shared_ptr<Task> task = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_busy;
        const auto running = m_running.insert(m_running.end(), task.get());
        current = task.get();
        lock.unlock();
        execute(*task);
        lock.lock();
        current = nullptr;
        if (m_phase.load() == Phase::Abandoned)
            park(lock);
        m_running.erase(running);
        --m_busy;
        // Nobody is left to receive it once the process ends.
        if (m_phase.load() == Phase::Open && task->future)
            task->future->reportFinished();
        task.reset();
        if (m_running.empty())
            m_idle.notify_all();
    }
}

// With the lock held. While every thread the pool may busy is busy, the
// watch runs on the application's thread, once the oldest call in the
// server has taken kStuckMs; a call that begins meanwhile schedules it again.
// Not only once work waits: the work that comes after hung calls then starts
// at once. No thread of its own: each holds a descriptor for its event
// dispatcher.
void Threads::scheduleWatch()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (m_watchScheduled || m_busy < m_max || !app || m_phase.load() != Phase::Open)
        return;
    if (!m_watcher) {
        // Never destroyed, as the pool.
        m_watcher = new GpiPoolWatch;
        m_watcher->moveToThread(app->thread());
    }
    m_watchScheduled = true;
    QMetaObject::invokeMethod(m_watcher, "run", Qt::QueuedConnection);
}

// On the application's thread.
void Threads::watch()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_watchScheduled = false;
    if (m_phase.load() != Phase::Open || m_busy < m_max)
        return;
    std::optional<std::chrono::steady_clock::time_point> oldest;
    for (const Task *task : m_running) {
        if (!task->stuck && task->call.load() && (!oldest || task->since < *oldest))
            oldest = task->since;
    }
    if (!oldest)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < *oldest + kStuckMs) {
        m_watchScheduled = true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*oldest + kStuckMs - now);
        QTimer::singleShot(int(left.count()) + 1, m_watcher, &GpiPoolWatch::run);
        return;
    }
    markStuck(now);
    startThreads();
    m_work.notify_all();
    scheduleWatch();
}

// With the lock held.
void Threads::markStuck(std::chrono::steady_clock::time_point now)
{
    for (Task *task : m_running) {
        const char *call = task->call.load();
        if (task->stuck || !call || now - task->since < kStuckMs)
            continue;
        task->stuck = true;
        ++m_stuck;
        --m_busy;
        if (m_warnedStuck)
            continue;
        m_warnedStuck = true;
        if (task->gpi.isNull())
            qCWarning(lcGpiEnumerator).nospace()
                << "GPI calls stuck in the server for over " << kStuckMs.count()
                << " ms fill the pool, the first in " << call << "; other work gets new threads";
        else
            qCWarning(lcGpiEnumerator).nospace()
                << "GPI calls stuck in the server for over " << kStuckMs.count()
                << " ms fill the pool, the first for " << task->gpi << " in " << call
                << "; other work gets new threads";
    }
}

void Threads::execute(Task &task)
{
    if (!task.future || !task.future->isCanceled())
        task.work();
    // What the work holds is released here, still on this thread.
    task.work = nullptr;
}

bool Threads::exit()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_phase.load() != Phase::Open)
        return false;
    m_phase = Phase::Exiting;
    for (std::shared_ptr<Task> &task : m_queue)
        m_dropped.push_back(std::move(task));
    m_queue.clear();
    m_work.notify_all();
    m_idle.wait_for(lock, std::chrono::milliseconds(GpiPool::kExitGraceMs),
                    [this] { return m_running.empty(); });
    if (m_running.empty())
        return true;
    m_phase = Phase::Abandoned;
    int inServer = 0;
    const Task *first = nullptr;
    const char *firstCall = nullptr;
    for (const Task *task : m_running) {
        if (const char *call = task->call.load()) {
            if (!first) {
                first = task;
                firstCall = call;
            }
            ++inServer;
        }
    }
    if (!first)
        return true;
    if (first->gpi.isNull())
        qCWarning(lcGpiEnumerator).nospace()
            << "Not waiting at exit for " << inServer
            << " GPI task(s) stuck in the server, the first in " << firstCall;
    else
        qCWarning(lcGpiEnumerator).nospace() << "Not waiting at exit for " << inServer
                                             << " GPI task(s) stuck in the server, the first for "
                                             << first->gpi << " in " << firstCall;
    return true;
}

} // namespace

QFuture<void> GpiPool::run(const QString &gpi, std::function<void()> work)
{
    auto task = std::make_shared<Task>();
    task->gpi = gpi;
    task->work = std::move(work);
    task->future.emplace();
    task->future->reportStarted();
    QFuture<void> future = task->future->future();
    threads().run(std::move(task));
    return future;
}

void GpiPool::release(IUnknown *object)
{
    if (!object)
        return;
    const auto release = [object] {
        return call("Release", [object] {
            object->Release();
            return S_OK;
        });
    };
    if (onPoolThread()) {
        release();
        return;
    }
    auto task = std::make_shared<Task>();
    task->work = release;
    threads().run(std::move(task));
}

bool GpiPool::onPoolThread()
{
    Threads &t = threads();
    const std::lock_guard<std::mutex> lock(t.m_mutex);
    return t.m_current.count(std::this_thread::get_id()) != 0;
}

void GpiPool::enter(const char *call)
{
    threads().noteCall(call);
}

void GpiPool::leave()
{
    threads().noteCall(nullptr);
}

void GpiPool::checkpoint()
{
    threads().noteCall(nullptr);
}

void GpiPool::whenGraceEnds(void (*report)())
{
    threads().m_graceEnded.store(report);
}

GpiPool *GpiPool::pool()
{
    static GpiPool pool;
    threads();
    return &pool;
}

void GpiPool::waitForDone()
{
    Threads &t = threads();
    std::unique_lock<std::mutex> lock(t.m_mutex);
    t.m_idle.wait(lock, [&t] { return t.m_queue.empty() && t.m_running.empty(); });
}

int GpiPool::maxThreadCount() const
{
    Threads &t = threads();
    const std::lock_guard<std::mutex> lock(t.m_mutex);
    return t.m_max;
}

void GpiPool::setMaxThreadCount(int count)
{
    Threads &t = threads();
    const std::lock_guard<std::mutex> lock(t.m_mutex);
    t.m_max = qMax(count, 1);
    t.m_work.notify_all();
    t.startThreads();
}

void GpiPool::failThreadStarts(int count)
{
    Threads &t = threads();
    const std::lock_guard<std::mutex> lock(t.m_mutex);
    t.m_failStarts = count;
}

void GpiPoolWatch::run()
{
    threads().watch();
}

#include "gpipool.moc"
