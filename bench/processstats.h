// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <cmath>

// What the process costs while it idles, as the kernel counts it: processor
// time and the context switches of every thread, voluntary (a thread blocked
// again after it was woken) and involuntary (it was preempted); and, as a
// second view, the wake-ups of blocked waits counted in the platform layer.
// Each system counts with its own means (processstats_<system>.cpp); a figure
// a system does not count is said to be missing, never made up.
class ProcessStats
{
public:
    struct Switches
    {
        long voluntary = 0;
        long involuntary = 0;
        // Windows counts switches without their cause: all go to `voluntary`
        // there. False where the system counts none at all (Wine).
        bool counted = true;
        long total() const { return voluntary + involuntary; }
    };
    struct Idle
    {
        double seconds = 0.0;
        double cpuMs = 0.0;
        long portWakeups = 0;
        // False without the platform layer (on Windows): no one counts them.
        bool portCounted = true;
        Switches switches;

        // NaN where the system does not count them.
        double switchCount() const { return switches.counted ? double(switches.total()) : NAN; }
        double wakeups() const { return portCounted ? double(portWakeups) : NAN; }
        // What a figure's name adds where its count is missing.
        static const char *note(bool counted) { return counted ? "" : " (not counted here)"; }
    };

    static double cpuMs();
    static double rssKiB();
    // Of every thread of the process but the calling one.
    static Switches otherThreadsSwitches();
    // Of the calling thread.
    static Switches ownSwitches();

    // Runs the calling (main) thread's event loop for `seconds` while a
    // helper thread measures the rest of the process; the helper's own
    // reads of the counters lie outside the measured processor time, and its
    // own switches are left out.
    static Idle idle(double seconds);

private:
    // False where there is no platform layer to count them.
    static bool portWakeups(long &count);
};
