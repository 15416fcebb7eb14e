// Event latency of one GPIInputBool while 1, 10, 100 or 1,000 inputs are alive
// and waiting (one of them active).
#include "benchinput.h"
#include "benchoptions.h"
#include "benchreport.h"
#include "countdown.h"
#include "latencyprobe.h"
#include "latencystats.h"

#include "fakegpiserver.h"
#include "inputs/inputbool.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMap>

#include <memory>
#include <vector>

namespace {

constexpr int kMinGapUs = 100;
constexpr int kMaxGapUs = 600;
// Every population is measured in each round, so that noise from elsewhere on
// the machine falls on all of them alike.
constexpr int kRounds = 3;

QString gpiName(int i)
{
    return QStringLiteral("bench.scale.%1").arg(i);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
    BenchReport report(QStringLiteral("scale"), options.smoke());

    const QList<int> populations =
        options.smoke() ? QList<int>{1, 10} : QList<int>{1, 10, 100, 1000};
    const int samplesPerRound = options.count(4000, 30) / kRounds;

    FakeGpiServer server;
    for (int i = 0; i < populations.last(); ++i)
        server.addGpi(gpiName(i), GPIT_InputBool);
    BenchInput line(server, gpiName(0));

    QMap<int, std::vector<double>> samples;
    LatencyProbe *probe = nullptr;
    for (int round = 0; round < kRounds && !report.failed(); ++round) {
        for (const int population : populations) {
            std::vector<std::unique_ptr<CGPIInputBool>> inputs;
            Countdown created(population);
            for (int i = 0; i < population; ++i) {
                inputs.push_back(std::make_unique<CGPIInputBool>());
                QObject::connect(inputs.back().get(), &CGPIBase::initComplete,
                                 [&] { created.tick(); });
            }
            QObject::connect(inputs.front().get(), &CGPIInputTypeBase::stateChanged,
                             [&] { probe->markSeen(); });
            for (int i = 0; i < population; ++i)
                inputs[size_t(i)]->setName(gpiName(i));
            if (!created.wait()) {
                report.fail(
                    QStringLiteral("creations of %1 inputs did not complete").arg(population));
                break;
            }
            LatencyProbe roundProbe(samplesPerRound, kMinGapUs, kMaxGapUs);
            probe = &roundProbe;
            if (!roundProbe.run([&] {
                    const HANDLE event = line.flip();
                    roundProbe.markSent();
                    BenchInput::announce(event);
                }))
                report.fail(QStringLiteral("the input stalled with %1 alive").arg(population));
            if (inputs.front()->state() != line.state())
                report.fail(QStringLiteral("the input's state differs from the server's"));
            auto &all = samples[population];
            all.insert(all.end(), roundProbe.samplesUs().begin(), roundProbe.samplesUs().end());
            server.clearCalls();
        }
    }

    const LatencyStats one(samples.value(1));
    for (const int population : populations) {
        const LatencyStats stats(samples.value(population));
        const bool judged = population == 1000;
        report.add({QStringLiteral("event latency, median, %1 input%2 alive")
                        .arg(population)
                        .arg(population == 1 ? "" : "s"),
                    stats.median(), QStringLiteral("us"), QStringLiteral("median with 1 alive"),
                    one.median(),
                    judged ? BenchReport::ratio(BenchReport::Op::AtMost, 1.5) : BenchReport::none(),
                    stats.toJson()});
    }
    return report.finish(options.out());
}
