// Creation against a server whose lookup takes 10 ms: what one `name` write
// costs the QML thread, and how long 1,000 objects named at once take against
// the ideal of 1,000 lookups spread over the pool's threads.
#include "benchoptions.h"
#include "benchreport.h"
#include "countdown.h"
#include "latencyprobe.h"
#include "latencystats.h"

#include "fakegpiserver.h"
#include "inputs/inputbool.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThreadPool>

#include <memory>
#include <vector>

namespace {

constexpr int kLookupMs = 10;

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
    const int single = options.count(200, 5);
    const int batch = options.count(1000, 30);
    const int threads = QThreadPool::globalInstance()->maxThreadCount();

    FakeGpiServer server;
    for (int i = 0; i < batch; ++i)
        server.addGpi(gpiName(i), GPIT_InputBool);
    server.setLookupDelay(kLookupMs);

    // One write at a time, each creation completed before the next write.
    std::vector<double> writesUs;
    {
        CGPIInputBool input;
        Countdown created(1);
        QObject::connect(&input, &CGPIBase::initComplete, [&] { created.tick(); });
        for (int i = 0; i < single && !report.failed(); ++i) {
            created.reset(1);
            const long long start = benchNowNs();
            input.setName(gpiName(i % batch));
            writesUs.push_back(double(benchNowNs() - start) / 1000.0);
            if (!created.wait())
                report.fail(QStringLiteral("a creation did not complete"));
        }
    }
    const LatencyStats writes(writesUs);

    // All at once.
    std::vector<std::unique_ptr<CGPIInputBool>> inputs;
    Countdown created(batch);
    for (int i = 0; i < batch; ++i) {
        inputs.push_back(std::make_unique<CGPIInputBool>());
        QObject::connect(inputs.back().get(), &CGPIBase::initComplete, [&] { created.tick(); });
    }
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
    const double idealMs = double(batch) * kLookupMs / double(threads);
    inputs.clear();

    report.add({QStringLiteral("creation: one name write on the QML thread, median"),
                writes.median(),
                QStringLiteral("us"),
                QStringLiteral("the lookup"),
                kLookupMs * 1000.0,
                BenchReport::ratio(BenchReport::Op::AtMost, 0.01),
                {{QStringLiteral("single"), writes.toJson()},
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
