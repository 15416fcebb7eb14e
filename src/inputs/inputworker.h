// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "inputs/gpievents.h"
#include "platform/win32.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class EventHandler;

// The worker side of one input object: the GPI events its set-up opened, the
// thread and the waiter that blocks on them there. Each set-up retires what
// the previous one left before it hands over new events, so that at most one
// waiter ever waits, always on the events of the GPI now held. A wake-up
// makes every input of the process on the same events react.
class InputWorker
{
public:
    enum class Events
    {
        One,
        Two
    };

    explicit InputWorker(Events events);
    ~InputWorker() { retire(); }
    InputWorker(const InputWorker &) = delete;
    InputWorker &operator=(const InputWorker &) = delete;

    // Tells the waiter and the thread to stop and returns: the pool joins the
    // thread, then deletes the waiter, closes the events and drops
    // `leftovers` (what the owner held of the server).
    void retire(std::vector<std::shared_ptr<void>> leftovers = {});
    // Follows the events a set-up opened in place of the earlier ones: retires
    // what ran, then, if all it waits for are open, starts a waiter in the
    // worker thread; each wake-up of it, or of any input's waiter on the same
    // events, queues `react` in the receiver's thread, and so does a wake-up
    // that came between the set-up's last read and now. A thread that cannot
    // start logs one warning and follows nothing until the next set-up.
    void follow(GpiEvents events, QObject *receiver, std::function<void()> react);

    // For tests: the next `count` thread starts fail, as on a system out of
    // threads.
    static void failThreadStarts(int count);

    // When the last wake-up that queued a reaction, or folded into one, came:
    // taken where it came (the worker thread), on gpiMonotonicMs()'s clock;
    // 0 before any.
    double wokenAt() const { return m_wokenAt.load(std::memory_order_acquire); }

private:
    bool start(QObject *receiver, const std::function<void()> &react);
    void queueReaction(QObject *receiver, const std::function<void()> &react);

    const Events m_events;
    // Set while a reaction to the waiter's Event() waits in the receiver's queue.
    std::atomic<bool> m_reactionQueued{false};
    std::atomic<double> m_wokenAt{0.0};
    // Not touched once told to stop; deleted once its thread has ended.
    EventHandler *m_waiter = nullptr;
    // Made anew after a start that failed.
    std::unique_ptr<QThread> m_thread;
    GpiEvents m_gpiEvents;
};
