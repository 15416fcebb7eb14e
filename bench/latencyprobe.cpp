#include "latencyprobe.h"

#include <QEventLoop>
#include <QMetaObject>

#include <chrono>
#include <random>
#include <thread>

long long benchNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

LatencyProbe::LatencyProbe(int samples, int minGapUs, int maxGapUs)
    : m_samples(samples), m_minGapUs(minGapUs), m_maxGapUs(maxGapUs)
{
    m_samplesUs.reserve(size_t(samples));
}

void LatencyProbe::markSent()
{
    m_sentNs.store(benchNowNs());
    m_pending.store(true);
}

void LatencyProbe::markSeen()
{
    const long long now = benchNowNs();
    if (!m_pending.exchange(false))
        return;
    m_samplesUs.push_back(double(now - m_sentNs.load()) / 1000.0);
    m_seen.release();
}

bool LatencyProbe::run(const std::function<void()> &change, int stallMs)
{
    QEventLoop loop;
    bool stalled = false;
    std::thread driver([&] {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> gap(m_minGapUs, m_maxGapUs);
        for (int i = 0; i < m_samples; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(gap(random)));
            change();
            if (!m_seen.tryAcquire(1, stallMs)) {
                stalled = true;
                break;
            }
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    driver.join();
    m_pending.store(false);
    return !stalled;
}
