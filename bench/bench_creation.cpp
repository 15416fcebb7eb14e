// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Creation against a server whose lookup takes 10 ms: what one `name` write
// costs the QML thread, written as QML writes a property and as a direct C++
// call, and how long 1,000 objects named at once take against the ideal of
// 1,000 lookups spread over the pool's threads.
#include "benchoptions.h"
#include "benchreport.h"
#include "countdown.h"
#include "gpipool.h"
#include "latencyprobe.h"
#include "latencystats.h"
#include "processstats.h"

#include "fakegpiserver.h"
#include "inputs/inputbool.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>

#include <memory>
#include <vector>

namespace {

// Serves both as the server's delay and as the yardstick of the limits: 10 ms is 10,000 us, so the
// ratio 0.01 allows a median write of 100 us and 0.03 a p99 of 300 us.
constexpr int kLookupMs = 10;

// Both measurements take their names from here. Only indices below `batch` are added to the
// server, so a caller must stay in that range.
QString gpiName(int i)
{
    return QStringLiteral("bench.create.%1").arg(i);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
    BenchReport report(QStringLiteral("creation"), options.smoke());
    const int single = options.count(500, 5);
    const int batch = options.count(1000, 30);
    const int threads = gpiPoolThreads();
    // The type has to be registered before the document below is created, or its import cannot be
    // resolved.
    qmlRegisterType<CGPIInputBool>("GPIEnumerator", 1, 0, "GPIInputBool");

    FakeGpiServer server;
    for (int i = 0; i < batch; ++i)
        server.addGpi(gpiName(i), GPIT_InputBool);
    server.setLookupDelay(kLookupMs);

    // One write at a time, each creation completed before the next write.
    const auto timeWrites = [&](QObject *input, const std::function<void(const QString &)> &write,
                                std::vector<double> &us, long &preempted) {
        // The connection made next lasts as long as the input, while this counter ends with the
        // lambda. The input must therefore complete no further creation after the return; both
        // callers destroy it at once.
        Countdown created(1);
        QObject::connect(qobject_cast<CGPIBase *>(input), &CGPIBase::initComplete,
                         [&created] { created.tick(); });
        // Stops at the first failure, so a lost completion costs one wait and not one per
        // remaining write. The modulo keeps the name valid if there are more writes than names:
        // with 30 names, write 31 uses index 1.
        for (int i = 0; i < single && !report.failed(); ++i) {
            created.reset(1);
            // The switch counter is read before the clock starts and again after the sample is
            // taken, so its own cost is not in the sample.
            const long before = ProcessStats::ownSwitches().involuntary;
            const long long start = benchNowNs();
            write(gpiName(i % batch));
            us.push_back(double(benchNowNs() - start) / 1000.0);
            preempted += ProcessStats::ownSwitches().involuntary - before;
            // Outside the timed span. Waiting here keeps a write from overlapping the creation
            // started by the one before it.
            if (!created.wait())
                report.fail(QStringLiteral("a creation did not complete"));
        }
    };
    std::vector<double> qmlWritesUs;
    long qmlPreempted = 0;
    {
        // Declared first so that it is destroyed last: the property, the object and the component
        // all go before their engine.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import GPIEnumerator 1.0\nGPIInputBool {}\n",
                          QUrl::fromLocalFile(QStringLiteral("creation.qml")));
        std::unique_ptr<QObject> input(component.create());
        if (!input) {
            report.fail(QStringLiteral("the QML document did not load: ") +
                        component.errorString());
            return report.finish(options.out());
        }
        // The property is looked up once, here, so the samples hold the write and its conversion
        // from QString but not the search for the name.
        QQmlProperty name(input.get(), QStringLiteral("name"));
        timeWrites(
            input.get(), [&](const QString &value) { name.write(value); }, qmlWritesUs,
            qmlPreempted);
    }
    std::vector<double> writesUs;
    long preempted = 0;
    {
        // A fresh input, measured by the same lambda, so the two medians differ by what the QML
        // property write adds.
        CGPIInputBool input;
        timeWrites(
            &input, [&](const QString &value) { input.setName(value); }, writesUs, preempted);
    }
    const LatencyStats qmlWrites(qmlWritesUs);
    const LatencyStats writes(writesUs);

    // All at once.
    std::vector<std::unique_ptr<CGPIInputBool>> inputs;
    // All objects are built and connected before the first name is set. No completion can be
    // missed, and construction stays out of the measured time.
    Countdown created(batch);
    for (int i = 0; i < batch; ++i) {
        inputs.push_back(std::make_unique<CGPIInputBool>());
        QObject::connect(inputs.back().get(), &CGPIBase::initComplete, [&] { created.tick(); });
    }
    // The cost of each write while other lookups are running; it is reported as a detail and not
    // judged.
    std::vector<double> batchWritesUs;
    const long long start = benchNowNs();
    for (int i = 0; i < batch; ++i) {
        const long long before = benchNowNs();
        inputs[size_t(i)]->setName(gpiName(i));
        batchWritesUs.push_back(double(benchNowNs() - before) / 1000.0);
    }
    if (!created.wait())
        report.fail(QStringLiteral("the creations named at once did not complete"));
    const double allMs = double(benchNowNs() - start) / 1e6;
    // With 8 threads, 1,000 lookups of 10 ms give 1,250 ms, and the limit of 1.2 allows 1,500 ms.
    // The division ignores that lookups come whole: 30 on 8 threads need four rounds, 40 ms,
    // against an ideal of 37.5 ms.
    const double idealMs = double(batch) * kLookupMs / double(threads);
    // The inputs' connections refer to `created`, which is declared after `inputs` and would be
    // destroyed before it. Clearing here ends the inputs while the counter still exists.
    inputs.clear();

    // Turns totals into means per write; without any write the mean is NAN and not a division by
    // zero.
    const double perWrite = single > 0 ? 1.0 / single : NAN;
    report.add({QStringLiteral("creation: one name write through QML, median"),
                qmlWrites.median(),
                QStringLiteral("us"),
                QStringLiteral("the lookup"),
                kLookupMs * 1000.0,
                BenchReport::ratio(BenchReport::Op::AtMost, 0.01),
                {{QStringLiteral("writes"), qmlWrites.toJson()},
                 {QStringLiteral("preemptionsPerWrite"), double(qmlPreempted) * perWrite}}});
    report.add({QStringLiteral("creation: one name write through QML, p99"), qmlWrites.p99(),
                QStringLiteral("us"), QStringLiteral("the lookup"), kLookupMs * 1000.0,
                BenchReport::ratio(BenchReport::Op::AtMost, 0.03), QJsonObject{}});
    // Has no limit: it shows how much of the QML figure is the setter itself.
    report.add({QStringLiteral("creation: one name write as a C++ call, median"),
                writes.median(),
                QStringLiteral("us"),
                QStringLiteral("the lookup"),
                kLookupMs * 1000.0,
                BenchReport::none(),
                {{QStringLiteral("writes"), writes.toJson()},
                 {QStringLiteral("preemptionsPerWrite"), double(preempted) * perWrite},
                 {QStringLiteral("whileNamingAtOnce"), LatencyStats(batchWritesUs).toJson()}}});
    report.add(
        {QStringLiteral("creation: %1 objects named at once, until all completed").arg(batch),
         allMs,
         QStringLiteral("ms"),
         QStringLiteral("%1 x %2 ms / %3 pool threads").arg(batch).arg(kLookupMs).arg(threads),
         idealMs,
         BenchReport::ratio(BenchReport::Op::AtMost, 1.2),
         {{QStringLiteral("poolThreads"), threads}}});
    return report.finish(options.out());
}
