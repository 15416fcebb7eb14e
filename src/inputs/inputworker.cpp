// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/inputworker.h"

#include "core/gpilog.h"
#include "core/gpioutcome.h"
#include "inputs/eventhandler.h"
#include "inputs/eventregistry.h"
#include "inputs/workerdispatcher.h"
#include "platform/threadstack.h"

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

} // namespace

InputWorker::InputWorker(Events events) : m_events(events) {}

InputWorker::~InputWorker()
{
    retire();
}

void InputWorker::failThreadStarts(int count)
{
    g_failedStarts.store(count);
}

void InputWorker::retire()
{
    EventRegistry::instance().remove(this);
    if (m_waiter)
        m_waiter->Stop();
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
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
    QObject::connect(m_thread.get(), SIGNAL(finished()), waiter, SLOT(deleteLater()));
    // retire() removes this worker from the registry before the receiver's
    // queue can go.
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
    const QPointer<QAbstractEventDispatcher> dispatcher = m_thread->eventDispatcher();
    m_thread.reset();
    delete dispatcher.data();
    m_gpiEvents = GpiEvents();
    return false;
}
