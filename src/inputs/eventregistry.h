// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

// Every input of the process that waits on a GPI's named events. A GPI's
// events are auto-reset, so each change wakes one waiter only: whichever
// wakes tells the registry, and every input holding one of those events then
// reacts, reading the GPI afresh.
class EventRegistry
{
public:
    static EventRegistry &instance();

    // `react` is called on the waking worker thread and must only queue or note.
    void add(const void *listener, const QStringList &eventNames, std::function<void()> react);
    // After it returns, `react` of that listener is neither running nor called again.
    void remove(const void *listener);
    // From the worker thread whose waiter woke on one of these events.
    void notify(const QStringList &eventNames);

private:
    struct Listener
    {
        QStringList eventNames;
        std::function<void()> react;
    };

    QMutex m_mutex;
    QHash<const void *, Listener> m_listeners;
    QMultiHash<QString, const void *> m_byEvent;
};
