// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// What 1, 100, 1,000 and 10,000 GPIInputBools cost: the event latency of one
// of them while the others wait (beside a bare waiter's among as many threads), the resident memory
// each adds, the time to set them all up against a server whose lookup takes a while, and the time
// to tear them all down. Each population lives in a process of its own (the kernel's futex hash,
// which every wake walks, is per process), and the parent takes their samples one at a time in
// turn, so that noise from elsewhere on the machine falls on all of them alike. One more process
// holds the largest population with a 16,384-slot futex hash, where the kernel lets it choose.
#include "benchinput.h"
#include "benchoptions.h"
#include "benchreport.h"
#include "countdown.h"
#include "gpipool.h"
#include "latencyprobe.h"
#include "latencystats.h"
#include "portfloor.h"
#include "processstats.h"

#include "core/gpipool.h"
#include "fakegpiserver.h"
#include "inputs/inputbool.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/prctl.h>

namespace {

constexpr int kMinGapUs = 100;
constexpr int kMaxGapUs = 600;
constexpr int kLookupMs = 2;
constexpr int kWideFutexHash = 16384;

// Not in every libc's headers; the kernel answers EINVAL where it lacks them.
constexpr int kPrFutexHash = 78;
constexpr int kPrFutexHashSetSlots = 1;
constexpr int kPrFutexHashGetSlots = 2;

// The slots of this process's futex hash; 0 while the kernel still uses its
// global one, -1 where it has no per-process hash to report.
int futexHashSlots()
{
    return prctl(kPrFutexHash, kPrFutexHashGetSlots, 0, 0, 0);
}

QString gpiName(int i)
{
    return QStringLiteral("bench.scale.%1").arg(i);
}

// The least a teardown of `count` waiting threads can cost: bare threads
// blocked on an event of their own, each told to stop and joined.
double floorTeardownMs(int count)
{
    std::vector<HANDLE> stops;
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        const HANDLE stop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        stops.push_back(stop);
        threads.emplace_back([stop] { WaitForSingleObject(stop, INFINITE); });
    }
    const long long start = benchNowNs();
    for (int i = 0; i < count; ++i) {
        SetEvent(stops[size_t(i)]);
        threads[size_t(i)].join();
    }
    const double ms = double(benchNowNs() - start) / 1e6;
    for (const HANDLE stop : stops)
        CloseHandle(stop);
    return ms;
}

void reply(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

// One population, told by the parent on stdin what to do: "s" takes one
// sample of the input and one of the bare waiter beside it, "q" tears down.
// Every answer is one line on stdout.
int runPopulation(int count, int hashSlots, double idleSeconds)
{
    if (hashSlots > 0)
        prctl(kPrFutexHash, kPrFutexHashSetSlots, hashSlots, 0, 0);
    FakeGpiServer server;
    for (int i = 0; i < count; ++i)
        server.addGpi(gpiName(i), GPIT_InputBool);
    server.setLookupDelay(kLookupMs);
    BenchInput line(server, gpiName(0));

    malloc_trim(0);
    const double rssBefore = ProcessStats::rssKiB();
    std::vector<std::unique_ptr<CGPIInputBool>> inputs;
    Countdown created(count);
    LatencyProbe *probe = nullptr;
    for (int i = 0; i < count; ++i) {
        inputs.push_back(std::make_unique<CGPIInputBool>());
        QObject::connect(inputs.back().get(), &CGPIBase::initComplete, [&] { created.tick(); });
    }
    QObject::connect(inputs.front().get(), &CGPIInputTypeBase::stateChanged,
                     [&] { probe->markSeen(); });
    const long long setupStart = benchNowNs();
    for (int i = 0; i < count; ++i)
        inputs[size_t(i)]->setName(gpiName(i));
    if (!created.wait(600000)) {
        reply(QStringLiteral("failed set-up"));
        return 1;
    }
    const double setupMs = double(benchNowNs() - setupStart) / 1e6;
    // A set-up completes once its worker thread is started, not once it
    // waits: the latency of the one is measured once the others are idle.
    ProcessStats::idle(idleSeconds);
    const double rssPerInputKiB = (ProcessStats::rssKiB() - rssBefore) / count;
    server.setLookupDelay(0);
    QObject context;
    PortFloor floor(&context, [&] { probe->markSeen(); });
    reply(QStringLiteral("ready %1 %2 %3").arg(setupMs).arg(rssPerInputKiB).arg(futexHashSlots()));

    std::string command;
    while (std::getline(std::cin, command) && command == "s") {
        LatencyProbe sample(kMinGapUs, kMaxGapUs);
        probe = &sample;
        sample.add({[&] {
                        const HANDLE event = line.flip();
                        sample.markSent();
                        BenchInput::announce(event);
                    },
                    1,
                    0,
                    {}});
        sample.add({[&] { floor.change(sample); }, 1, 0, {}});
        if (!sample.run()) {
            reply(QStringLiteral("failed stall"));
            return 1;
        }
        reply(QStringLiteral("%1 %2")
                  .arg(sample.samplesUs(0).front())
                  .arg(sample.samplesUs(1).front()));
    }
    const bool agrees = inputs.front()->state() == line.state();
    server.clearCalls();
    const long long teardownStart = benchNowNs();
    inputs.clear();
    const double teardownMs = double(benchNowNs() - teardownStart) / 1e6;
    // The workers end, and the GPIs are released, after the objects are gone.
    GpiPool::pool()->waitForDone();
    const double totalMs = double(benchNowNs() - teardownStart) / 1e6;
    reply(QStringLiteral("done %1 %2 %3 %4")
              .arg(teardownMs)
              .arg(totalMs)
              .arg(floorTeardownMs(count))
              .arg(agrees ? 1 : 0));
    return 0;
}

struct Population
{
    int count = 0;
    int hashSlots = 0; // asked for; 0: the kernel's choice
    std::unique_ptr<QProcess> process;
    std::vector<double> latencyUs;
    std::vector<double> floorUs;
    double setupMs = NAN;
    double teardownMs = NAN;      // on the object's thread
    double teardownTotalMs = NAN; // until every worker has ended
    double rssPerInputKiB = NAN;
    double floorTeardownMs = NAN;
    int futexSlots = -1;
};

// The child's next line, split at spaces; empty if it ended or stalled.
QStringList answer(QProcess &process, int timeoutMs = 600000)
{
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(timeoutMs))
            return {};
    }
    return QString::fromLocal8Bit(process.readLine()).trimmed().split(QLatin1Char(' '));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
    for (int i = 1; i + 2 < argc; ++i) {
        if (std::strcmp(argv[i], "--population") == 0)
            return runPopulation(std::atoi(argv[i + 1]), std::atoi(argv[i + 2]),
                                 options.seconds(1.0, 0.05));
    }
    BenchReport report(QStringLiteral("scale"), options.smoke());

    const QList<int> counts = options.smoke() ? QList<int>{1, 10} : QList<int>{1, 100, 1000, 10000};
    const int samples = options.count(3000, 30);
    const int threads = gpiPoolThreads();

    std::vector<Population> populations;
    for (const int count : counts)
        populations.push_back({count, 0, nullptr, {}, {}, NAN, NAN, NAN, NAN, NAN, -1});
    populations.push_back(
        {counts.last(), kWideFutexHash, nullptr, {}, {}, NAN, NAN, NAN, NAN, NAN, -1});

    // One set-up at a time, so that each meets an otherwise idle machine.
    for (Population &p : populations) {
        p.process = std::make_unique<QProcess>();
        p.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral("--population"), QString::number(p.count),
                              QString::number(p.hashSlots)};
        if (options.smoke())
            arguments << QStringLiteral("--smoke");
        p.process->start(QCoreApplication::applicationFilePath(), arguments);
        const QStringList ready = answer(*p.process);
        if (ready.size() != 4 || ready[0] != QLatin1String("ready")) {
            report.fail(
                QStringLiteral("set-up of %1 inputs: %2").arg(p.count).arg(ready.join(' ')));
            break;
        }
        p.setupMs = ready[1].toDouble();
        p.rssPerInputKiB = ready[2].toDouble();
        p.futexSlots = ready[3].toInt();
    }
    std::mt19937 random(11);
    std::vector<Population *> order;
    for (Population &p : populations)
        order.push_back(&p);
    for (int i = 0; i < samples && !report.failed(); ++i) {
        std::shuffle(order.begin(), order.end(), random);
        for (Population *p : order) {
            p->process->write("s\n");
            const QStringList sample = answer(*p->process, 60000);
            if (sample.size() != 2) {
                report.fail(QStringLiteral("the input stalled with %1 alive").arg(p->count));
                break;
            }
            p->latencyUs.push_back(sample[0].toDouble());
            p->floorUs.push_back(sample[1].toDouble());
        }
    }
    // One teardown at a time, for the same reason.
    for (Population &p : populations) {
        if (!p.process || p.process->state() == QProcess::NotRunning)
            continue;
        p.process->write("q\n");
        p.process->closeWriteChannel();
        const QStringList done = answer(*p.process);
        p.process->waitForFinished(60000);
        if (done.size() != 5 || done[0] != QLatin1String("done")) {
            report.fail(
                QStringLiteral("teardown of %1 inputs: %2").arg(p.count).arg(done.join(' ')));
            continue;
        }
        p.teardownMs = done[1].toDouble();
        p.teardownTotalMs = done[2].toDouble();
        p.floorTeardownMs = done[3].toDouble();
        if (done[4] != QLatin1String("1"))
            report.fail(QStringLiteral("the input's state differs from the server's"));
    }
    if (report.failed())
        return report.finish(options.out());

    const LatencyStats one(populations.front().latencyUs);
    const LatencyStats floorOne(populations.front().floorUs);
    for (const Population &p : populations) {
        const LatencyStats stats(p.latencyUs);
        const LatencyStats floorStats(p.floorUs);
        const bool wide = p.hashSlots > 0;
        const bool judged = p.count == counts.last() && !wide;
        const QString alive =
            QStringLiteral("%1 input%2").arg(p.count).arg(p.count == 1 ? "" : "s");
        QJsonObject details = stats.toJson();
        details.insert(QStringLiteral("futexHashSlots"), p.futexSlots);
        if (wide) {
            // Only a hash the kernel let this process have shows the cause.
            if (p.futexSlots != p.hashSlots)
                continue;
            report.add({QStringLiteral("scale: event latency, median, %1 alive, %2-slot futex hash")
                            .arg(alive)
                            .arg(p.hashSlots),
                        stats.median(), QStringLiteral("us"), QStringLiteral("median with 1 alive"),
                        one.median(), BenchReport::none(), details});
            report.add({QStringLiteral("scale: floor latency, median, %1 alive, %2-slot futex hash")
                            .arg(alive)
                            .arg(p.hashSlots),
                        floorStats.median(), QStringLiteral("us"),
                        QStringLiteral("floor with 1 alive"), floorOne.median(),
                        BenchReport::none(), floorStats.toJson()});
            continue;
        }
        report.add(
            {QStringLiteral("scale: event latency, median, %1 alive").arg(alive), stats.median(),
             QStringLiteral("us"), QStringLiteral("median with 1 alive"), one.median(),
             judged ? BenchReport::ratio(BenchReport::Op::AtMost, 1.25) : BenchReport::none(),
             details});
        if (p.count > 1) {
            report.add({QStringLiteral("scale: floor latency, median, %1 alive").arg(alive),
                        floorStats.median(), QStringLiteral("us"),
                        QStringLiteral("floor with 1 alive"), floorOne.median(),
                        BenchReport::none(), floorStats.toJson()});
        }
        if (p.count >= 100) {
            report.add(
                {QStringLiteral("scale: resident memory per idle input, %1").arg(alive),
                 p.rssPerInputKiB,
                 QStringLiteral("KiB"),
                 QString(),
                 NAN,
                 judged ? BenchReport::value(BenchReport::Op::AtMost, 24.0) : BenchReport::none(),
                 {}});
        }
        // A set-up of `threads` at once costs one lookup at the least.
        const double idealMs = kLookupMs * std::ceil(double(p.count) / threads);
        report.add({QStringLiteral("scale: set-up of %1 named at once").arg(alive),
                    p.setupMs,
                    QStringLiteral("ms"),
                    QStringLiteral("%1 ms lookups / %2 pool threads").arg(kLookupMs).arg(threads),
                    idealMs,
                    judged ? BenchReport::ratio(BenchReport::Op::AtMost, 1.2) : BenchReport::none(),
                    {{QStringLiteral("poolThreads"), threads}}});
        report.add({QStringLiteral("scale: teardown of %1, object's thread").arg(alive),
                    p.teardownMs,
                    QStringLiteral("ms"),
                    QStringLiteral("as many bare waiting threads stopped and joined"),
                    p.floorTeardownMs,
                    BenchReport::none(),
                    {}});
        report.add({QStringLiteral("scale: teardown of %1, until every worker ended").arg(alive),
                    p.teardownTotalMs,
                    QStringLiteral("ms"),
                    QStringLiteral("as many bare waiting threads stopped and joined"),
                    p.floorTeardownMs,
                    BenchReport::none(),
                    {}});
    }
    return report.finish(options.out());
}
