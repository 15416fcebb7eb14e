#include "processstats.h"

#include "platform/port/stats.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMetaObject>

#include <chrono>
#include <ctime>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

long statusField(const QString &path, const QByteArray &field)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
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
    return double(statusField(QStringLiteral("/proc/self/status"), "VmRSS:"));
}

long ProcessStats::otherThreadsSwitches()
{
    const QString self = QString::number(long(syscall(SYS_gettid)));
    long total = 0;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tasks) {
        if (tid != self)
            total += statusField(QStringLiteral("/proc/self/task/%1/status").arg(tid),
                                 "voluntary_ctxt_switches:");
    }
    return total;
}

ProcessStats::Idle ProcessStats::idle(double seconds)
{
    Idle result;
    QEventLoop loop;
    std::thread helper([&] {
        const long switches0 = otherThreadsSwitches();
        const long wakeups0 = GpiPortWaitWakeups();
        const double cpu0 = cpuMs();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double cpu1 = cpuMs();
        const long wakeups1 = GpiPortWaitWakeups();
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long switches1 = otherThreadsSwitches();
        result.cpuMs = cpu1 - cpu0;
        result.portWakeups = wakeups1 - wakeups0;
        result.threadWakeups = switches1 - switches0;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    helper.join();
    return result;
}
