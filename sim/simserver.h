// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The simulator's table of GPIs, its one mutex and the thread that ends pulses.
// The COM objects and the control API both work on it; neither calls out while
// holding the mutex, so a notification may call straight back in.
#pragma once

#include "simgpi.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QHash>
#include <QStringList>

class SimServer
{
public:
    using Notify = std::function<void(const QStringList &names)>;

    explicit SimServer(Notify notify);
    ~SimServer();
    SimServer(const SimServer &) = delete;
    SimServer &operator=(const SimServer &) = delete;

    // Ends the pulse thread; pulses still running then never end.
    void stop();

    std::unique_lock<std::mutex> lock() const { return std::unique_lock<std::mutex>(m_mutex); }

    // With the lock held. GPIs of the previous table that COM objects still
    // hold are retired: they keep working but are no longer served or named.
    void replace(const QVector<GpiDefinition> &definitions);
    int count() const { return int(m_gpis.size()); }
    std::shared_ptr<SimGpi> at(int index) const;
    std::shared_ptr<SimGpi> find(const QString &name) const;
    // Sets the output to 1 and back to 0 after `interval` milliseconds; a
    // pulse on a pulsing output restarts its interval.
    void startPulse(const std::shared_ptr<SimGpi> &gpi, int interval, QStringList &changed);

    // Without the lock. Notifications are delivered one at a time, so that a
    // watcher connected directly never runs on two threads at once; it may
    // change the simulator again from its own thread.
    void notify(const QStringList &changed) const;

private:
    void runPulses();

    mutable std::mutex m_mutex;
    mutable std::recursive_mutex m_notifyMutex;
    std::condition_variable m_wake;
    std::vector<std::shared_ptr<SimGpi>> m_gpis;
    QHash<QString, int> m_index;
    std::vector<std::weak_ptr<SimGpi>> m_pulsing;
    bool m_stopping = false;
    const Notify m_notify;
    std::thread m_pulseThread;
};
