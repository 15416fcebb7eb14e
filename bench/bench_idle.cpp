// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// What 1,000 inputs of the four kinds cost while nothing happens, as the
// kernel counts it (context switches of every thread, processor time), the
// wake-ups of their waiters, and resident memory per input beside that of a
// bare thread blocked on an event (most of an input's, and all but a little
// of it under Wine, which gives each thread a large working set).
#include "benchoptions.h"
#include "benchreport.h"
#include "countdown.h"
#include "processstats.h"

#include "fakegpiserver.h"
#include "gpitesttypes.h"

#include "platform/win32.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSemaphore>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Resident memory that each of `count` threads blocked on an event adds.
double bareThreadKiB(int count)
{
    const HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const double before = ProcessStats::rssKiB();
    std::vector<std::thread> threads;
    QSemaphore started;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([stop, &started] {
            started.release();
            WaitForSingleObject(stop, INFINITE);
        });
    }
    started.acquire(count);
    const double after = ProcessStats::rssKiB();
    SetEvent(stop);
    for (std::thread &t : threads)
        t.join();
    CloseHandle(stop);
    return (after - before) / double(count);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
    BenchReport report(QStringLiteral("idle"), options.smoke());
    const int perKind = options.count(250, 2);
    const double seconds = options.seconds(10.0, 0.2);
    const std::vector<TestType> &kinds = inputTestTypes();

    FakeGpiServer server;
    for (const TestType &kind : kinds) {
        for (int i = 0; i < perKind; ++i)
            server.addGpi(QStringLiteral("bench.idle.%1.%2").arg(int(kind.gpiType)).arg(i),
                          kind.gpiType);
    }

    const double rssBefore = ProcessStats::rssKiB();
    std::vector<std::unique_ptr<CGPIBase>> inputs;
    for (const TestType &kind : kinds) {
        for (int i = 0; i < perKind; ++i)
            inputs.push_back(kind.make());
    }
    Countdown created(int(inputs.size()));
    for (const auto &input : inputs)
        QObject::connect(input.get(), &CGPIBase::initComplete, [&] { created.tick(); });
    for (size_t i = 0; i < inputs.size(); ++i) {
        const GpiType kind = kinds[i / size_t(perKind)].gpiType;
        inputs[i]->setName(
            QStringLiteral("bench.idle.%1.%2").arg(int(kind)).arg(i % size_t(perKind)));
    }
    if (!created.wait()) {
        report.fail(QStringLiteral("the inputs' creations did not complete"));
        return report.finish(options.out());
    }
    server.clearCalls();

    // A creation completes once its worker thread is started, not once the
    // thread has reached its wait: the start-ups still running belong to the
    // creation, so they are given time to end before the idle span.
    const ProcessStats::Idle settling = ProcessStats::idle(options.seconds(1.0, 0.05));
    const double rssAfter = ProcessStats::rssKiB();
    const ProcessStats::Idle idle = ProcessStats::idle(seconds);
    const double count = double(inputs.size());
    const QJsonObject details{{QStringLiteral("inputs"), count},
                              {QStringLiteral("seconds"), idle.seconds},
                              {QStringLiteral("voluntarySwitches"),
                               idle.switches.counted ? double(idle.switches.voluntary) : NAN},
                              {QStringLiteral("involuntarySwitches"),
                               idle.switches.counted ? double(idle.switches.involuntary) : NAN},
                              {QStringLiteral("settlingSeconds"), settling.seconds},
                              {QStringLiteral("settlingCpuMs"), settling.cpuMs},
                              {QStringLiteral("settlingSwitches"), settling.switchCount()},
                              {QStringLiteral("rssBeforeKiB"), rssBefore},
                              {QStringLiteral("rssAfterKiB"), rssAfter}};
    const QString span = QStringLiteral("%1 inputs idle %2 s").arg(inputs.size()).arg(seconds);
    // A count the system does not keep is shown missing, and judged by no one.
    const auto zero = [](double x) {
        return std::isfinite(x) ? BenchReport::value(BenchReport::Op::Equal, 0.0)
                                : BenchReport::none();
    };
    report.add({QStringLiteral("idle: context switches of every thread, %1%2")
                    .arg(span, QLatin1String(ProcessStats::Idle::note(idle.switches.counted))),
                idle.switchCount(), QString(), QString(), NAN, zero(idle.switchCount()), details});
    report.add({QStringLiteral("idle: process CPU time, %1").arg(span),
                idle.cpuMs,
                QStringLiteral("ms"),
                QString(),
                NAN,
                BenchReport::value(BenchReport::Op::Below, 1.0),
                {}});
    report.add({QStringLiteral("idle: waiter wake-ups (port's count), %1%2")
                    .arg(span, QLatin1String(ProcessStats::Idle::note(idle.portCounted))),
                idle.wakeups(),
                QString(),
                QString(),
                NAN,
                zero(idle.wakeups()),
                {}});
    // Measured with the inputs alive, so that the bare threads' stacks are
    // not reused by the inputs' threads.
    const double bareKiB = bareThreadKiB(int(inputs.size()));
    report.add({QStringLiteral("idle: resident memory per input"),
                (rssAfter - rssBefore) / count,
                QStringLiteral("KiB"),
                QStringLiteral("a bare thread blocked on an event"),
                bareKiB,
                BenchReport::value(BenchReport::Op::AtMost, 24.0),
                {}});
    inputs.clear();
    return report.finish(options.out());
}
