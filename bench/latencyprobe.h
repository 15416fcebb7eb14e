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
class LatencyProbe
{
public:
    LatencyProbe(int samples, int minGapUs, int maxGapUs);

    // Driver thread, right before the change is signalled.
    void markSent();
    // Main thread; only the first call after a markSent() counts.
    void markSeen();

    // Runs `change` once per sample on a driver thread while the main thread's
    // event loop runs. False if a change was not seen within `stallMs` (a
    // safety bound on a hung benchmark, far above any latency measured).
    bool run(const std::function<void()> &change, int stallMs = 20000);

    const std::vector<double> &samplesUs() const { return m_samplesUs; }

private:
    const int m_samples;
    const int m_minGapUs;
    const int m_maxGapUs;
    std::atomic<long long> m_sentNs{0};
    std::atomic<bool> m_pending{false};
    QSemaphore m_seen;
    std::vector<double> m_samplesUs;
};

// Monotonic clock, nanoseconds.
long long benchNowNs();
