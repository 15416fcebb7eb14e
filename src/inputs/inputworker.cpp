// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/inputworker.h"

#include "inputs/eventhandler.h"
#include "inputs/eventregistry.h"
#include "inputs/workerdispatcher.h"

namespace {

// The waiter's wait and the reaction it queues need a few KiB; a small
// reserve keeps 10,000 workers within an ordinary address-space budget.
constexpr uint kStackBytes = 64 * 1024;

} // namespace

InputWorker::InputWorker(Events events) : m_events(events) {}

InputWorker::~InputWorker()
{
    retire();
}

void InputWorker::retire()
{
    EventRegistry::instance().remove(this);
    if (m_waiter)
        m_waiter->Stop();
    m_thread.quit();
    m_thread.wait();
    m_gpiEvents = GpiEvents();
}

void InputWorker::follow(GpiEvents events, QObject *receiver, std::function<void()> react)
{
    retire();
    m_gpiEvents = std::move(events);
    if (m_gpiEvents.first() && (m_events == Events::One || m_gpiEvents.second()))
        start(receiver, std::move(react));
}

void InputWorker::start(QObject *receiver, std::function<void()> react)
{
    auto *waiter = m_events == Events::Two
                       ? new EventHandler(nullptr, m_gpiEvents.first(), m_gpiEvents.second())
                       : new EventHandler(nullptr, m_gpiEvents.first());
    m_waiter = waiter;
    waiter->moveToThread(&m_thread);
    QObject::connect(&m_thread, SIGNAL(started()), waiter, SLOT(Start()));
    QObject::connect(&m_thread, SIGNAL(finished()), waiter, SLOT(deleteLater()));
    // Event()s that come while a reaction is still queued fold into it: the
    // reaction reads the GPI afresh, so one queued call serves
    // them all, and a storm of events cannot pile up in the receiver's queue.
    // The flag drops before the reaction reads, so a change after that read
    // queues the next reaction. The receiver owns this worker, so the queued
    // call, dropped with the receiver, never outlives it; retire() removes
    // this worker from the registry before either goes.
    EventRegistry::instance().add(this, m_gpiEvents.names(), [this, receiver, react] {
        if (m_reactionQueued.exchange(true))
            return;
        QMetaObject::invokeMethod(
            receiver,
            [this, react] {
                m_reactionQueued.store(false);
                react();
            },
            Qt::QueuedConnection);
    });
    // Every input on these events reacts, not only the one whose waiter won.
    QObject::connect(
        waiter, &EventHandler::Event, waiter,
        [names = m_gpiEvents.names()] { EventRegistry::instance().notify(names); },
        Qt::DirectConnection);
    // Qt deletes a thread's dispatcher as the thread finishes, so each start
    // needs a new one.
    if (!m_thread.eventDispatcher())
        m_thread.setEventDispatcher(new WorkerDispatcher);
    m_thread.setStackSize(kStackBytes);
    m_thread.start(QThread::HighestPriority);
}
