// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// What 1, 100, 1,000 and 10,000 GPIInputBools cost: the event latency of one
// of them while the others wait (beside a bare waiter's among as many threads), the resident memory
// each adds, the time to set them all up against a server whose lookup takes a while, and the time
// to tear them all down.
#include "benchinput.h"
#include "benchoptions.h"
#include "benchreport.h"
#include "countdown.h"
#include "gpipool.h"
#include "latencyprobe.h"
#include "latencystats.h"
#include "portfloor.h"
#include "processstats.h"

#include "fakegpiserver.h"
#include "inputs/inputbool.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMap>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <malloc.h>

namespace {

constexpr int kMinGapUs = 100;
constexpr int kMaxGapUs = 600;
constexpr int kLookupMs = 2;
// Every population is measured in each round, so that noise from elsewhere on
// the machine falls on all of them alike.
constexpr int kRounds = 3;

QString gpiName(int i)
{
    return QStringLiteral("bench.scale.%1").arg(i);
}

struct Population
{
    std::vector<double> latencyUs;
    std::vector<double> floorUs;
    double setupMs = NAN;    // first round
    double teardownMs = NAN; // first round
    double rssPerInputKiB = NAN;
    double floorTeardownMs = NAN;
};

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
    BenchReport report(QStringLiteral("scale"), options.smoke());

    const QList<int> counts = options.smoke() ? QList<int>{1, 10} : QList<int>{1, 100, 1000, 10000};
    const int samplesPerRound = options.count(3000, 30) / kRounds;
    const int threads = gpiPoolThreads();

    FakeGpiServer server;
    for (int i = 0; i < counts.last(); ++i)
        server.addGpi(gpiName(i), GPIT_InputBool);
    server.setLookupDelay(kLookupMs);
    BenchInput line(server, gpiName(0));

    QMap<int, Population> results;
    LatencyProbe *probe = nullptr;
    // A bare waiter among the same threads, interleaved with the input: what
    // the machine itself makes of so many threads.
    QObject context;
    PortFloor floor(&context, [&] { probe->markSeen(); });
    for (int round = 0; round < kRounds && !report.failed(); ++round) {
        for (const int count : counts) {
            Population &result = results[count];
            const bool first = round == 0;
            // Memory freed by the population before is not this one's.
            malloc_trim(0);
            const double rssBefore = ProcessStats::rssKiB();
            std::vector<std::unique_ptr<CGPIInputBool>> inputs;
            Countdown created(count);
            for (int i = 0; i < count; ++i) {
                inputs.push_back(std::make_unique<CGPIInputBool>());
                QObject::connect(inputs.back().get(), &CGPIBase::initComplete,
                                 [&] { created.tick(); });
            }
            QObject::connect(inputs.front().get(), &CGPIInputTypeBase::stateChanged,
                             [&] { probe->markSeen(); });
            const long long setupStart = benchNowNs();
            for (int i = 0; i < count; ++i)
                inputs[size_t(i)]->setName(gpiName(i));
            if (!created.wait(600000)) {
                report.fail(QStringLiteral("set-ups of %1 inputs did not complete").arg(count));
                break;
            }
            const double setupMs = double(benchNowNs() - setupStart) / 1e6;
            // A set-up completes once its worker thread is started, not once it
            // waits: the latency of the one is measured once the others are idle.
            ProcessStats::idle(options.seconds(1.0, 0.05));
            if (first) {
                result.setupMs = setupMs;
                result.rssPerInputKiB = (ProcessStats::rssKiB() - rssBefore) / count;
            }
            server.setLookupDelay(0);
            LatencyProbe roundProbe(kMinGapUs, kMaxGapUs);
            probe = &roundProbe;
            roundProbe.add({[&] {
                                const HANDLE event = line.flip();
                                roundProbe.markSent();
                                BenchInput::announce(event);
                            },
                            samplesPerRound,
                            0,
                            {}});
            roundProbe.add({[&] { floor.change(roundProbe); }, samplesPerRound, 0, {}});
            if (!roundProbe.run())
                report.fail(QStringLiteral("the input stalled with %1 alive").arg(count));
            server.setLookupDelay(kLookupMs);
            if (inputs.front()->state() != line.state())
                report.fail(QStringLiteral("the input's state differs from the server's"));
            result.latencyUs.insert(result.latencyUs.end(), roundProbe.samplesUs(0).begin(),
                                    roundProbe.samplesUs(0).end());
            result.floorUs.insert(result.floorUs.end(), roundProbe.samplesUs(1).begin(),
                                  roundProbe.samplesUs(1).end());
            server.clearCalls();
            const long long teardownStart = benchNowNs();
            inputs.clear();
            if (first) {
                result.teardownMs = double(benchNowNs() - teardownStart) / 1e6;
                result.floorTeardownMs = floorTeardownMs(count);
            }
        }
    }

    const LatencyStats one(results.value(1).latencyUs);
    const LatencyStats floorOne(results.value(1).floorUs);
    for (const int count : counts) {
        const Population &result = results[count];
        const LatencyStats stats(result.latencyUs);
        const LatencyStats floorStats(result.floorUs);
        const bool judged = count == counts.last();
        const QString alive = QStringLiteral("%1 input%2").arg(count).arg(count == 1 ? "" : "s");
        report.add(
            {QStringLiteral("scale: event latency, median, %1 alive").arg(alive), stats.median(),
             QStringLiteral("us"), QStringLiteral("median with 1 alive"), one.median(),
             judged ? BenchReport::ratio(BenchReport::Op::AtMost, 1.25) : BenchReport::none(),
             stats.toJson()});
        if (count > 1) {
            report.add({QStringLiteral("scale: floor latency, median, %1 alive").arg(alive),
                        floorStats.median(), QStringLiteral("us"),
                        QStringLiteral("floor with 1 alive"), floorOne.median(),
                        BenchReport::none(), floorStats.toJson()});
        }
        if (count >= 100) {
            report.add(
                {QStringLiteral("scale: resident memory per idle input, %1").arg(alive),
                 result.rssPerInputKiB,
                 QStringLiteral("KiB"),
                 QString(),
                 NAN,
                 judged ? BenchReport::value(BenchReport::Op::AtMost, 24.0) : BenchReport::none(),
                 {}});
        }
        // A set-up of `threads` at once costs one lookup at the least.
        const double idealMs = kLookupMs * std::ceil(double(count) / threads);
        report.add({QStringLiteral("scale: set-up of %1 named at once").arg(alive),
                    result.setupMs,
                    QStringLiteral("ms"),
                    QStringLiteral("%1 ms lookups / %2 pool threads").arg(kLookupMs).arg(threads),
                    idealMs,
                    judged ? BenchReport::ratio(BenchReport::Op::AtMost, 1.2) : BenchReport::none(),
                    {{QStringLiteral("poolThreads"), threads}}});
        report.add({QStringLiteral("scale: teardown of %1").arg(alive),
                    result.teardownMs,
                    QStringLiteral("ms"),
                    QStringLiteral("as many bare waiting threads stopped"),
                    result.floorTeardownMs,
                    BenchReport::none(),
                    {}});
    }
    return report.finish(options.out());
}
