// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "processstats.h"

#include "platform/port/stats.h"

#include <QDir>
#include <QFile>

#include <ctime>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Measures the running process through clock_gettime() and the text files the kernel keeps under
// /proc. Memory and context switches share one path: readStatus() loads a status file and
// statusField() picks one number out of it, so a file that cannot be opened and a field that is
// absent both read as zero. No totals are kept here between calls.
long statusField(const QByteArray &status, const QByteArray &field)
{
    for (const QByteArray &line : status.split('\n')) {
        // Matching at the line's start keeps "voluntary_ctxt_switches:" from hitting the
        // "nonvoluntary" line.
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

QByteArray readStatus(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ProcessStats::Switches switchesOf(const QString &statusPath)
{
    const QByteArray status = readStatus(statusPath);
    return {statusField(status, "voluntary_ctxt_switches:"),
            statusField(status, "nonvoluntary_ctxt_switches:"), true};
}

} // namespace

double ProcessStats::cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double ProcessStats::rssKiB()
{
    return double(statusField(readStatus(QStringLiteral("/proc/self/status")), "VmRSS:"));
}

ProcessStats::Switches ProcessStats::otherThreadsSwitches()
{
    // The kernel's thread id, because the directories under /proc/self/task are named by it.
    const QString self = QString::number(long(syscall(SYS_gettid)));
    Switches total;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tasks) {
        if (tid == self)
            continue;
        // A thread that ends after the listing adds zero.
        const Switches s = switchesOf(QStringLiteral("/proc/self/task/%1/status").arg(tid));
        total.voluntary += s.voluntary;
        total.involuntary += s.involuntary;
    }
    return total;
}

ProcessStats::Switches ProcessStats::ownSwitches()
{
    return switchesOf(QStringLiteral("/proc/thread-self/status"));
}

bool ProcessStats::portWakeups(long &count)
{
    count = GpiPortWaitWakeups();
    return true;
}
