// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "latencyprobe.h"

#include <QEventLoop>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

// Times single changes between two threads: run() makes them on a driver thread while the caller's
// event loop lets the observer react. markSent() stores the time, and markSeen() files the sample
// under the current variant and releases the semaphore on which the driver waits, so the next
// change starts only after the last was seen. Every add() belongs before run(), because the lists
// have no lock.
long long benchNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

LatencyProbe::LatencyProbe(int minGapUs, int maxGapUs) : m_minGapUs(minGapUs), m_maxGapUs(maxGapUs)
{}

int LatencyProbe::add(Variant variant)
{
    m_samplesUs.emplace_back();
    m_samplesUs.back().reserve(size_t(variant.samples));
    m_variants.push_back(std::move(variant));
    return int(m_variants.size()) - 1;
}

void LatencyProbe::markSent()
{
    // The time goes in before the flag, so whoever takes the flag reads the matching time.
    m_sentNs.store(benchNowNs());
    m_pending.store(true);
}

void LatencyProbe::markSeen()
{
    const long long now = benchNowNs();
    if (!m_pending.exchange(false))
        return;
    m_samplesUs[size_t(m_current.load())].push_back(double(now - m_sentNs.load()) / 1000.0);
    m_seen.release();
}

bool LatencyProbe::run(int stallMs)
{
    std::mt19937 random(7);
    std::vector<int> order;
    for (size_t v = 0; v < m_variants.size(); ++v)
        order.insert(order.end(), size_t(m_variants[v].samples), int(v));
    std::shuffle(order.begin(), order.end(), random);

    QEventLoop loop;
    bool stalled = false;
    std::thread driver([&] {
        for (const int v : order) {
            const Variant &variant = m_variants[size_t(v)];
            std::uniform_int_distribution<int> gap(m_minGapUs, m_maxGapUs + variant.extraGapUs);
            if (variant.arm)
                QMetaObject::invokeMethod(&loop, variant.arm, Qt::BlockingQueuedConnection);
            std::this_thread::sleep_for(std::chrono::microseconds(gap(random)));
            m_current.store(v);
            variant.change();
            if (!m_seen.tryAcquire(1, stallMs)) {
                stalled = true;
                break;
            }
        }
        // Queued, so that a driver that finishes before exec() starts still ends the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    driver.join();
    // After a stall the flag may still be set; clearing it makes a later markSeen() do nothing.
    m_pending.store(false);
    return !stalled;
}
