// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "inputs/gpievents.h"
#include "platform/win32.h"

#include <QPointer>
#include <QThread>

#include <atomic>
#include <functional>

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
    ~InputWorker();
    InputWorker(const InputWorker &) = delete;
    InputWorker &operator=(const InputWorker &) = delete;

    // Stops the waiter, ends the thread (the waiter is deleted in it as it
    // finishes) and closes the events. Returns at once when nothing runs.
    void retire();
    // Follows the events a set-up opened in place of the earlier ones: retires
    // what ran, then, if all it waits for are open, starts a waiter in the
    // worker thread; each wake-up of it, or of any input's waiter on the same
    // events, queues `react` in the receiver's thread.
    void follow(GpiEvents events, QObject *receiver, std::function<void()> react);

private:
    void start(QObject *receiver, std::function<void()> react);

    const Events m_events;
    // Set while a reaction to the waiter's Event() waits in the receiver's queue.
    std::atomic<bool> m_reactionQueued{false};
    QPointer<EventHandler> m_waiter;
    QThread m_thread;
    GpiEvents m_gpiEvents;
};
