// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QFuture>
#include <QString>

#include <functional>

class QThreadPool;

// The plug-in's own threads for GPI work, apart from Qt's global pool, so
// that a server that hangs cannot starve the host. At process exit it waits
// for running work only for a short grace period, then leaves it to the end
// of the process with one warning that names the GPI and the call it is in.
class GpiPool
{
public:
    static constexpr int kExitGraceMs = 1000;

    // Runs `work` for the GPI object named `gpi` (for the warning at exit).
    // The future finishes once `work` has returned; cancelling it before it
    // starts skips it.
    static QFuture<void> run(const QString &gpi, std::function<void()> work);
    // Notes the server call the calling pool thread is about to make.
    static void enterCall(const char *call);
    static QThreadPool *pool();
};
