// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "simserver.h"

#include "contract/gpitype.h"

using Clock = std::chrono::steady_clock;

// The thread runs as soon as m_pulseThread is initialised, so the members that runPulses() uses
// have to be declared before it.
SimServer::SimServer(Notify notify)
    : m_notify(std::move(notify)), m_pulseThread([this] { runPulses(); })
{}

SimServer::~SimServer()
{
    // Before the lock: stop() takes the mutex itself and joins a thread that needs it to finish.
    stop();
    const auto guard = lock();
    for (const std::shared_ptr<SimGpi> &gpi : m_gpis)
        gpi->retired = true;
}

void SimServer::stop()
{
    {
        // Set under the mutex, or the pulse thread could check the flag, miss the wake-up and then
        // wait for good.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_pulseThread.joinable())
        m_pulseThread.join();
}

void SimServer::replace(const QVector<GpiDefinition> &definitions)
{
    // COM objects may still hold these GPIs; from here on their changes go unreported.
    for (const std::shared_ptr<SimGpi> &gpi : m_gpis)
        gpi->retired = true;
    std::vector<std::shared_ptr<SimGpi>> gpis;
    QHash<QString, int> index;
    gpis.reserve(size_t(definitions.size()));
    for (const GpiDefinition &definition : definitions) {
        index.insert(definition.name, int(gpis.size()));
        gpis.push_back(std::make_shared<SimGpi>(definition));
    }
    QStringList unused;
    for (const std::shared_ptr<SimGpi> &group : gpis) {
        for (const QString &name : group->definition.members) {
            const int i = index.value(name, -1);
            if (i < 0)
                continue;
            const std::shared_ptr<SimGpi> &member = gpis[size_t(i)];
            // The group owns its members, but a member refers back weakly; shared pointers both
            // ways would never be freed.
            group->members.push_back(member);
            member->groups.push_back(group);
        }
        group->recompute(unused, true);
    }
    // The old table is now in the locals and goes when they do; a GPI held elsewhere lives on.
    m_gpis.swap(gpis);
    m_index.swap(index);
}

std::shared_ptr<SimGpi> SimServer::at(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_gpis[size_t(index)];
}

std::shared_ptr<SimGpi> SimServer::find(const QString &name) const
{
    return at(m_index.value(name, -1));
}

void SimServer::startPulse(const std::shared_ptr<SimGpi> &gpi, int interval, QStringList &changed)
{
    gpi->pulses.append(interval);
    // A pulse on a GPI already at 1 changes no state, so setOutputState() alone would not report
    // it.
    gpi->markChanged(changed);
    gpi->setOutputState(1, changed);
    const bool listed = gpi->pulseEnd.has_value();
    // A new pulse replaces the end: 500 ms, followed by 200 ms at 100 ms, ends at 300 ms.
    gpi->pulseEnd = Clock::now() + std::chrono::milliseconds(interval);
    if (!listed)
        m_pulsing.push_back(gpi);
    m_wake.notify_all();
}

void SimServer::notify(const QStringList &changed) const
{
    if (changed.isEmpty() || !m_notify)
        return;
    // One callback at a time across threads; recursive, so that a callback may cause a further
    // notification on its own thread.
    std::lock_guard<std::recursive_mutex> serial(m_notifyMutex);
    m_notify(changed);
}

void SimServer::runPulses()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        std::optional<Clock::time_point> next;
        QStringList changed;
        {
            // A pulse cancelled by SetState, or whose GPI is gone, leaves the list.
            std::vector<std::shared_ptr<SimGpi>> pulsing;
            for (const std::weak_ptr<SimGpi> &weak : m_pulsing)
                if (std::shared_ptr<SimGpi> gpi = weak.lock())
                    if (gpi->pulseEnd)
                        pulsing.push_back(std::move(gpi));
            const Clock::time_point now = Clock::now();
            m_pulsing.clear();
            for (const std::shared_ptr<SimGpi> &gpi : pulsing) {
                if (*gpi->pulseEnd <= now) {
                    gpi->pulseEnd.reset();
                    gpi->setOutputState(0, changed);
                    continue;
                }
                m_pulsing.push_back(gpi);
                if (!next || *gpi->pulseEnd < *next)
                    next = *gpi->pulseEnd;
            }
        }
        if (!changed.isEmpty()) {
            lock.unlock();
            notify(changed);
            lock.lock();
            // The state may have changed while unlocked, so the deadlines and m_stopping are
            // looked at afresh before any wait.
            continue;
        }
        if (next)
            m_wake.wait_until(lock, *next);
        else
            m_wake.wait(lock);
    }
}
