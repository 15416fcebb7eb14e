// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "processstats.h"

#include <QEventLoop>
#include <QMetaObject>

#include <chrono>
#include <thread>

// Keeps the caller in its event loop while a helper thread reads the counters, sleeps and reads
// them again; the result holds the differences.
ProcessStats::Idle ProcessStats::idle(double seconds)
{
    Idle result;
    QEventLoop loop;
    std::thread helper([&] {
        const Switches switches0 = otherThreadsSwitches();
        long wakeups0 = 0;
        result.portCounted = portWakeups(wakeups0);
        const double cpu0 = cpuMs();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double cpu1 = cpuMs();
        long wakeups1 = 0;
        portWakeups(wakeups1);
        // Measured, not copied from the argument, because a sleep can last longer than asked.
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const Switches switches1 = otherThreadsSwitches();
        result.cpuMs = cpu1 - cpu0;
        result.portWakeups = wakeups1 - wakeups0;
        result.switches.voluntary = switches1.voluntary - switches0.voluntary;
        result.switches.involuntary = switches1.involuntary - switches0.involuntary;
        // A difference means something only if both reads were counted.
        result.switches.counted = switches0.counted && switches1.counted;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The helper writes to `result` and `loop` by reference, so it must have ended before they go
    // out of scope.
    helper.join();
    return result;
}
