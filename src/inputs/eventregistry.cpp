// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/eventregistry.h"

#include <QVarLengthArray>

#include <algorithm>

// Fans one wake-up out to the listeners registered under the woken event names. m_listeners holds
// each listener's names and reaction, while m_byEvent leads from a name to its listeners. add,
// remove and notify each take m_mutex for their whole run, so the two tables stay in step.
EventRegistry &EventRegistry::instance()
{
    // Never destroyed: set-up work still on the pool at exit may reach it.
    static EventRegistry *const registry = new EventRegistry;
    return *registry;
}

void EventRegistry::add(const void *listener, const QStringList &eventNames,
                        std::function<void()> react)
{
    QMutexLocker lock(&m_mutex);
    m_listeners.insert(listener, Listener{eventNames, std::move(react)});
    for (const QString &name : eventNames)
        m_byEvent.insert(name, listener);
}

void EventRegistry::remove(const void *listener)
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_listeners.constFind(listener);
    if (found == m_listeners.constEnd())
        return;
    // Must come before the erase, which destroys the entry that holds these names.
    for (const QString &name : found->eventNames)
        m_byEvent.remove(name, listener);
    m_listeners.erase(found);
}

void EventRegistry::notify(const QStringList &eventNames)
{
    // Stays locked while the reactions run, which is why remove waits for a running one. The mutex
    // is not recursive, so a reaction that called back into the registry would deadlock.
    QMutexLocker lock(&m_mutex);
    // One reaction per input, also when it holds both events.
    QVarLengthArray<const void *, 16> reacted;
    for (const QString &name : eventNames) {
        for (auto it = m_byEvent.constFind(name); it != m_byEvent.constEnd() && it.key() == name;
             ++it) {
            if (std::find(reacted.cbegin(), reacted.cend(), it.value()) != reacted.cend())
                continue;
            reacted.append(it.value());
            const auto listener = m_listeners.constFind(it.value());
            if (listener != m_listeners.constEnd())
                listener->react();
        }
    }
}
