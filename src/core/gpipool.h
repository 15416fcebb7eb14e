// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "platform/win32.h"

#include <QFuture>
#include <QString>

#include <functional>

// The plug-in's own threads for GPI work, apart from Qt's global pool, so
// that a server that hangs cannot starve the host. Its threads live in the
// multithreaded apartment. At most maxThreadCount() of them run work at
// once; a call in the server for over kStuckCallMs while they are all busy
// no longer counts, so that work after hung calls gets a thread of its own
// (one warning names the first such call), up to kMaxThreads in all.
// Threads, once made, are kept: a system that refuses a new thread leaves
// the work queued for those there are. The pool lives to the end of the
// process. As the application object goes (without one, as the process's
// statics go) it drops the work not yet started and waits for running work
// only for a short grace period, then leaves it with one warning that names
// the first call still in the server; a thread that comes back from the
// server after that stops there, before any further call.
class GpiPool
{
public:
    static constexpr int kExitGraceMs = 1000;
    static constexpr int kStuckCallMs = 500;
    static constexpr int kMaxThreads = 256;

    // Runs `work` for the GPI object named `gpi` (for the warning at exit).
    // The future finishes once `work` has returned and what it held is
    // released; cancelling it before it starts skips it.
    static QFuture<void> run(const QString &gpi, std::function<void()> work);
    // Releases a server object on a pool thread: at once on one, queued from
    // any other thread.
    static void release(IUnknown *object);
    // One call into the server from a pool thread, noted for the warning at
    // exit.
    template <class Call> static HRESULT call(const char *name, Call &&call)
    {
        // Left however the call ends: a throwing one must not stay counted.
        struct Inside
        {
            explicit Inside(const char *name) { enter(name); }
            ~Inside() { leave(); }
            Inside(const Inside &) = delete;
            Inside &operator=(const Inside &) = delete;
        } inside(name);
        return call();
    }

    // For long work between server calls: on a pool thread whose work the
    // exit has abandoned, stops there for good, as a call into the server
    // would, so that nothing the end of the process destroys is touched.
    static void checkpoint();

    // Called once, on the exiting thread, when the exit's grace is over: for
    // what must be named then. The last one set counts.
    static void whenGraceEnds(void (*report)());

    static GpiPool *pool();
    // Until nothing is queued or running.
    void waitForDone();
    int maxThreadCount() const;
    void setMaxThreadCount(int count);
    // For tests: the next `count` thread starts fail, as on a system out of
    // threads.
    void failThreadStarts(int count);

private:
    GpiPool() = default;
    static bool onPoolThread();
    static void enter(const char *call);
    static void leave();
};
