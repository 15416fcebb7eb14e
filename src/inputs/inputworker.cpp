// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/inputworker.h"

#include "core/gpiclock.h"
#include "core/gpilog.h"
#include "core/gpioutcome.h"
#include "core/gpipool.h"
#include "inputs/eventhandler.h"
#include "inputs/eventregistry.h"
#include "inputs/workerdispatcher.h"
#include "platform/threadstack.h"

#include <QPointer>

#include <mutex>
#include <utility>
#include <vector>

namespace {

// The waiter's wait and the reaction it queues need a few KiB; a small
// reserve keeps 10,000 workers within an ordinary address-space budget. Only
// where a stack size is a reservation: on Windows it would be committed up
// front, and the executable's defaults (a small commit) serve better.
constexpr uint kStackBytes = 64 * 1024;

std::atomic<int> g_failedStarts{0};

bool takeFailure()
{
    int left = g_failedStarts.load();
    while (left > 0) {
        if (g_failedStarts.compare_exchange_weak(left, left - 1))
            return true;
    }
    return false;
}

// Joins the worker threads that were told to stop, and then closes their
// events, on the pool: the object's thread never waits for a thread to end.
// One task at a time joins every thread retired so far, so that the object's
// thread and the joins do not contend for the pool. What the inputs left
// (their GPIs) is dropped after the join in tasks of one each, so that a
// server that hangs in a release holds that task alone.
class Reaper
{
public:
    struct Retired
    {
        std::unique_ptr<QThread> thread;
        // Deleted here once its thread has ended: a deferred deletion in the
        // thread would be lost when the thread ends after the application.
        std::unique_ptr<EventHandler> waiter;
        // Open until the waiter that waits on them is gone.
        GpiEvents events;
        std::vector<std::shared_ptr<void>> leftovers;
    };

    static Reaper &instance()
    {
        // Never destroyed: what is retired as the process ends is left to it.
        static Reaper *const reaper = new Reaper;
        return *reaper;
    }

    void add(Retired retired)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_retired.push_back(std::move(retired));
        if (m_draining)
            return;
        m_draining = true;
        GpiPool::run(QString(), [this] { drain(); });
    }

private:
    void drain()
    {
        for (;;) {
            std::vector<Retired> retired;
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                if (m_retired.empty()) {
                    m_draining = false;
                    return;
                }
                retired.swap(m_retired);
            }
            for (Retired &r : retired) {
                // A backlog may outlast the exit's grace: what follows closes
                // handles in the port's tables, which the process's end destroys.
                GpiPool::checkpoint();
                r.thread->wait();
                for (std::shared_ptr<void> &leftover : r.leftovers) {
                    // The task holds the one reference: copies of it share it.
                    auto held = std::make_shared<std::shared_ptr<void>>(std::move(leftover));
                    GpiPool::run(QString(), [held] { held->reset(); });
                }
                // The waiter and the events close their handles before the
                // thread object goes: their lock follows the thread's last wait.
                r.waiter.reset();
                r.events = GpiEvents();
                r.thread.reset();
            }
        }
    }

    std::mutex m_mutex;
    std::vector<Retired> m_retired;
    bool m_draining = false;
};

} // namespace

InputWorker::InputWorker(Events events) : m_events(events) {}

void InputWorker::failThreadStarts(int count)
{
    g_failedStarts.store(count);
}

void InputWorker::retire(std::vector<std::shared_ptr<void>> leftovers)
{
    EventRegistry::instance().remove(this);
    // The waiter lives until the pool has joined its thread.
    if (m_waiter)
        m_waiter->Stop();
    std::unique_ptr<EventHandler> waiter(std::exchange(m_waiter, nullptr));
    if (m_thread) {
        m_thread->quit();
        Reaper::instance().add(
            {std::move(m_thread), std::move(waiter), std::move(m_gpiEvents), std::move(leftovers)});
    }
    m_gpiEvents = GpiEvents();
}

void InputWorker::follow(GpiEvents events, QObject *receiver, std::function<void()> react)
{
    retire();
    m_gpiEvents = std::move(events);
    const bool open = m_gpiEvents.first() && (m_events == Events::One || m_gpiEvents.second());
    if (!open)
        GpiOutcome::eventNotOpened(QString());
    const bool started = open && start(receiver, react);
    // Another input's waiter may have taken a change that the set-up's read
    // came too early for; this one was not listening yet.
    if (m_gpiEvents.endWatch() && started)
        queueReaction(receiver, react);
}

void InputWorker::queueReaction(QObject *receiver, const std::function<void()> &react)
{
    // Event()s that come while a reaction is still queued fold into it: the
    // reaction reads the GPI afresh, so one queued call serves
    // them all, and a storm of events cannot pile up in the receiver's queue.
    // The flag drops before the reaction reads, so a change after that read
    // queues the next reaction. The receiver owns this worker, so the queued
    // call, dropped with the receiver, never outlives it.
    m_wokenAt.store(gpiMonotonicMs(), std::memory_order_release);
    if (m_reactionQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        receiver,
        [this, react] {
            m_reactionQueued.store(false);
            react();
        },
        Qt::QueuedConnection);
}

bool InputWorker::start(QObject *receiver, const std::function<void()> &react)
{
    if (!m_thread)
        m_thread = std::make_unique<QThread>();
    auto *waiter = m_events == Events::Two
                       ? new EventHandler(nullptr, m_gpiEvents.first(), m_gpiEvents.second())
                       : new EventHandler(nullptr, m_gpiEvents.first());
    m_waiter = waiter;
    waiter->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), SIGNAL(started()), waiter, SLOT(Start()));
    // retire() removes this worker from the registry before the receiver's
    // queue can go. The callback is where this input observes each change of
    // its GPI, on the worker thread that woke, before any reaction is queued.
    EventRegistry::instance().add(this, m_gpiEvents.names(),
                                  [this, receiver, react] { queueReaction(receiver, react); });
    // Every input on these events reacts, not only the one whose waiter won.
    QObject::connect(
        waiter, &EventHandler::Event, waiter,
        [names = m_gpiEvents.names()] { EventRegistry::instance().notify(names); },
        Qt::DirectConnection);
    // Qt deletes a thread's dispatcher as the thread finishes, so each start
    // needs a new one.
    if (!m_thread->eventDispatcher())
        m_thread->setEventDispatcher(new WorkerDispatcher);
    if (gpiplatform::kStackSizeIsReservation)
        m_thread->setStackSize(kStackBytes);
    if (!takeFailure())
        m_thread->start(QThread::HighestPriority);
    if (m_thread->isRunning())
        return true;

    qCWarning(lcGpiEnumerator).nospace()
        << "Cannot start the worker thread of the GPI " << m_gpiEvents.gpi()
        << ": its changes are followed again from its next set-up";
    GpiOutcome::threadNotStarted();
    EventRegistry::instance().remove(this);
    // Neither ran nor will: the waiter, and the dispatcher that Qt deletes
    // only as a thread finishes, are freed here, and the next set-up starts
    // on a new thread.
    delete waiter;
    m_waiter = nullptr;
    const QPointer<QAbstractEventDispatcher> dispatcher = m_thread->eventDispatcher();
    m_thread.reset();
    delete dispatcher.data();
    m_gpiEvents = GpiEvents();
    return false;
}
