// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QSemaphore>

#include <atomic>
#include <functional>
#include <vector>

// Measures how long a change made on a driver thread takes to be seen on the
// application's (QML) thread, one change at a time. The change stamps itself
// with markSent() at the moment it signals; an observer on the main thread
// calls markSeen() when the change arrives. Between changes the driver pauses
// for a random gap, so that every change meets a quiet system, at a random
// phase of any timer that polls for it.
//
// Several variants (the product, its floor, the alternatives) are measured in
// one run, their samples interleaved one at a time in random order, so that
// noise from elsewhere and the state of the caches fall on all of them alike.
class LatencyProbe
{
public:
    struct Variant
    {
        // Driver thread: signals one change, calling markSent() right before.
        std::function<void()> change;
        int samples = 0;
        // Added to the gap's upper end (a poller's interval: a random phase).
        int extraGapUs = 0;
        // Main thread, before each of the variant's changes (may be empty).
        std::function<void()> arm;
    };

    LatencyProbe(int minGapUs, int maxGapUs);

    // Returns the variant's index for samplesUs().
    int add(Variant variant);

    // Driver thread, right before the change is signalled.
    void markSent();
    // Main thread; only the first call after a markSent() counts.
    void markSeen();

    // Runs every variant's changes on a driver thread while the main thread's
    // event loop runs. False if a change was not seen within `stallMs` (a
    // safety bound on a hung benchmark, far above any latency measured).
    bool run(int stallMs = 20000);

    const std::vector<double> &samplesUs(int variant = 0) const
    {
        return m_samplesUs[size_t(variant)];
    }

private:
    const int m_minGapUs;
    const int m_maxGapUs;
    std::vector<Variant> m_variants;
    std::vector<std::vector<double>> m_samplesUs;
    std::atomic<int> m_current{0};
    std::atomic<long long> m_sentNs{0};
    std::atomic<bool> m_pending{false};
    QSemaphore m_seen;
};

// Monotonic clock, nanoseconds.
long long benchNowNs();
