// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Fails a run that stops making progress. A thread of its own waits with a
// deadline for the next kick; when none comes in time it prints what the run
// was doing and the report, then aborts, so that a stall shows where it is
// instead of hanging until an outer time-out kills the process.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class Watchdog
{
public:
    // `report` runs on the watchdog's thread while the run is stuck: it must
    // not take a lock that the stuck code may hold (read atomics only).
    Watchdog(std::chrono::milliseconds limit, std::function<std::string()> report)
        : m_limit(limit), m_report(std::move(report)), m_lastKick(Clock::now()),
          m_thread([this] { run(); })
    {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    // Progress: the run is now doing `activity`.
    void kick(std::string activity)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastKick = Clock::now();
        m_activity = std::move(activity);
    }

private:
    using Clock = std::chrono::steady_clock;

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            const Clock::time_point deadline = m_lastKick + m_limit;
            if (m_wake.wait_until(lock, deadline, [&] { return m_stop; }))
                return;
            if (Clock::now() < m_lastKick + m_limit)
                continue; // kicked meanwhile
            const std::string activity = m_activity;
            lock.unlock();
            std::fprintf(stderr, "WATCHDOG: no progress for %lld ms while: %s\n%s\n",
                         static_cast<long long>(m_limit.count()), activity.c_str(),
                         m_report().c_str());
            std::fflush(stderr);
            std::abort();
        }
    }

    const std::chrono::milliseconds m_limit;
    const std::function<std::string()> m_report;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Clock::time_point m_lastKick;
    std::string m_activity = "starting";
    bool m_stop = false;
    std::thread m_thread;
};
