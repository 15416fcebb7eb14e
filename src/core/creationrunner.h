// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpioutcome.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Runs one request of a GPI object at a time on the plug-in's pool; a request
// made meanwhile waits, and a newer one replaces it. Lives on the object's
// thread and never waits: destroying it drops the waiting request, skips work
// not yet started and forgets work still running, whose result then never
// reaches the object.
class CreationRunner
{
public:
    // One run, prepared on the object's thread. `work` runs on the pool and
    // touches no QObject: it shares plain state with `apply`, which runs back
    // on the object's thread, only if the object still exists.
    struct Run
    {
        std::function<void()> work;
        std::function<void()> apply;
    };
    using Prepare = std::function<Run(const QString &request)>;
    // After `apply`, with the request that ran and what its work and apply
    // met; still busy meanwhile, so that a request made from here waits its
    // turn.
    using Finished = std::function<void(const QString &request, const GpiOutcome &outcome)>;

    CreationRunner(Prepare prepare, Finished finished);
    CreationRunner(const CreationRunner &) = delete;
    CreationRunner &operator=(const CreationRunner &) = delete;
    ~CreationRunner();

    void request(const QString &request);
    // From the start of a run until its completion has been handled.
    bool busy() const { return m_running.has_value(); }
    // Whether a request waits for the running one.
    bool pending() const { return m_pending.has_value(); }
    // The running request and the one that waits for it, if any.
    const std::optional<QString> &running() const { return m_running; }
    const std::optional<QString> &waiting() const { return m_pending; }
    // When the running request was made, in the order of every request of
    // the process: tells which of two runners' requests came later.
    quint64 ticket() const { return m_runningTicket; }

private:
    void start(const QString &request, quint64 ticket);
    void complete();

    const Prepare m_prepare;
    const Finished m_finished;
    QFutureWatcher<void> m_watcher;
    QFuture<void> m_future;
    std::optional<QString> m_running;
    std::optional<QString> m_pending;
    quint64 m_runningTicket = 0;
    quint64 m_pendingTicket = 0;
    enum class WorkState
    {
        NotRun,
        Done,
        Threw
    };
    // Set by the work when it returns (and so publishes what it wrote); apply
    // is skipped unless it ran to its end.
    std::shared_ptr<std::atomic<WorkState>> m_workDone;
    // Written by the work, then by the apply, once the work has returned.
    std::shared_ptr<GpiOutcome> m_outcome;
    std::function<void()> m_apply;
};
