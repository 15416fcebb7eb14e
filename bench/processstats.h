#pragma once

// What the process costs while it idles: processor time, wake-ups of blocked
// waits in the platform layer, and wake-ups of any of its threads (voluntary
// context switches, which count every time a thread blocked again).
class ProcessStats
{
public:
    struct Idle
    {
        double seconds = 0.0;
        double cpuMs = 0.0;
        long portWakeups = 0;
        long threadWakeups = 0;
    };

    static double cpuMs();
    static double rssKiB();
    // Voluntary context switches of every thread of the process but the
    // calling one.
    static long otherThreadsSwitches();

    // Runs the calling (main) thread's event loop for `seconds` while a
    // helper thread measures the rest of the process; the helper's own
    // reads of /proc lie outside the measured processor time.
    static Idle idle(double seconds);
};
