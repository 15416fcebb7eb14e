#pragma once

// What the process costs while it idles, as the kernel counts it: processor
// time and the context switches of every thread, voluntary (a thread blocked
// again after it was woken) and involuntary (it was preempted); and, as a
// second view, the wake-ups of blocked waits counted in the platform layer.
class ProcessStats
{
public:
    struct Switches
    {
        long voluntary = 0;
        long involuntary = 0;
        long total() const { return voluntary + involuntary; }
    };
    struct Idle
    {
        double seconds = 0.0;
        double cpuMs = 0.0;
        long portWakeups = 0;
        Switches switches;
    };

    static double cpuMs();
    static double rssKiB();
    // Of every thread of the process but the calling one.
    static Switches otherThreadsSwitches();
    // Of the calling thread.
    static Switches ownSwitches();

    // Runs the calling (main) thread's event loop for `seconds` while a
    // helper thread measures the rest of the process; the helper's own
    // reads of /proc lie outside the measured processor time, and its own
    // switches are left out.
    static Idle idle(double seconds);
};
