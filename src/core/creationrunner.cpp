// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "core/creationrunner.h"

#include "core/gpipool.h"

#include <atomic>

namespace {

quint64 nextTicket()
{
    static std::atomic<quint64> tickets{0};
    return ++tickets;
}

} // namespace

CreationRunner::CreationRunner(Prepare prepare, Finished finished)
    : m_prepare(std::move(prepare)), m_finished(std::move(finished))
{
    QObject::connect(&m_watcher, &QFutureWatcherBase::finished, &m_watcher, [this] { complete(); });
}

CreationRunner::~CreationRunner()
{
    m_watcher.disconnect();
    // Skips work still queued; work already running is not waited for.
    m_future.cancel();
}

void CreationRunner::request(const QString &request)
{
    const quint64 ticket = nextTicket();
    if (busy()) {
        m_pending = request;
        m_pendingTicket = ticket;
    } else {
        start(request, ticket);
    }
}

void CreationRunner::start(const QString &request, quint64 ticket)
{
    m_running = request;
    m_runningTicket = ticket;
    // The work gets a buffer of its own: a copy shared with the object's
    // thread would be released there with only Qt's atomics ordering it
    // after the pool's reads, which the thread sanitizer cannot see.
    Run run =
        m_prepare(request.isNull() ? QString() : QString(request.constData(), request.size()));
    m_apply = std::move(run.apply);
    auto done = std::make_shared<std::atomic<WorkState>>(WorkState::NotRun);
    m_workDone = done;
    auto outcome = std::make_shared<GpiOutcome>();
    m_outcome = outcome;
    m_future = GpiPool::run(request, [work = std::move(run.work), done, outcome] {
        const GpiOutcome::Scope scope(outcome.get());
        // An exception must not reach the object's thread; the run then
        // changes nothing but still completes.
        try {
            work();
            done->store(WorkState::Done, std::memory_order_release);
        } catch (...) {
            GpiOutcome::stoppedByException();
            done->store(WorkState::Threw, std::memory_order_release);
        }
    });
    m_watcher.setFuture(m_future);
}

void CreationRunner::complete()
{
    const QString request = *m_running;
    // Finished implies the work has returned: the flag is no longer written.
    std::function<void()> apply = std::move(m_apply);
    const std::shared_ptr<GpiOutcome> outcome = std::move(m_outcome);
    // Also publishes what the work wrote to the outcome.
    const bool workDone = m_workDone->load(std::memory_order_acquire) == WorkState::Done;
    {
        const GpiOutcome::Scope scope(outcome.get());
        if (workDone && apply)
            apply();
    }
    apply = nullptr;
    m_finished(request, *outcome);
    if (m_pending) {
        const QString next = *m_pending;
        m_pending.reset();
        start(next, m_pendingTicket);
    } else {
        m_running.reset();
    }
}
