// Event latency of a GPIInputBool against the floor (a bare waiter that posts to
// the main thread) and against a QTimer that polls the GPI, with the wake-ups
// each costs while nothing happens.
#include "benchinput.h"
#include "benchoptions.h"
#include "benchreport.h"
#include "countdown.h"
#include "latencyprobe.h"
#include "latencystats.h"
#include "processstats.h"

#include "fakegpiserver.h"
#include "inputs/inputbool.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTimer>

#include <memory>
#include <thread>

namespace {

const QString kInput = QStringLiteral("bench.input");
// Pause between two changes: long enough for every thread to block again.
constexpr int kMinGapUs = 100;
constexpr int kMaxGapUs = 600;
// Floor and product alternate in rounds, so that noise from elsewhere on the
// machine falls on both alike.
constexpr int kRounds = 5;

// The least any waiter can do: block on the same kind of event and, woken,
// post a call to the main thread.
class Floor
{
public:
    explicit Floor(LatencyProbe *&probe) : m_probe(probe)
    {
        m_thread = std::thread([this] {
            const HANDLE handles[] = {m_event, m_stop, m_second};
            while (WaitForMultipleObjects(3, handles, FALSE, INFINITE) == WAIT_OBJECT_0) {
                QMetaObject::invokeMethod(
                    &m_context, [this] { m_probe->markSeen(); }, Qt::QueuedConnection);
            }
        });
    }
    ~Floor()
    {
        SetEvent(m_stop);
        m_thread.join();
        CloseHandle(m_event);
        CloseHandle(m_stop);
        CloseHandle(m_second);
    }
    void change()
    {
        m_probe->markSent();
        SetEvent(m_event);
    }

private:
    LatencyProbe *&m_probe;
    QObject m_context;
    const HANDLE m_event =
        CreateEventW(nullptr, FALSE, FALSE, reinterpret_cast<LPCWSTR>(u"bench.floor.first"));
    const HANDLE m_stop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const HANDLE m_second =
        CreateEventW(nullptr, FALSE, FALSE, reinterpret_cast<LPCWSTR>(u"bench.floor.second"));
    std::thread m_thread;
};

// What a QML author would write without events: a timer that reads the GPI's
// counters and reports a change when they moved.
class Poller
{
public:
    Poller(LatencyProbe *&probe, int intervalMs) : m_probe(probe)
    {
        IGpiEnumerator *enumerator = nullptr;
        CoCreateInstance(CLSID_GpiEnumerator, nullptr, CLSCTX_ALL, IID_IGpiEnumerator,
                         reinterpret_cast<void **>(&enumerator));
        IUnknown *gpi = nullptr;
        if (enumerator) {
            BSTR name = SysAllocString(reinterpret_cast<LPCWSTR>(kInput.utf16()));
            enumerator->CreateGpi(name, &gpi);
            SysFreeString(name);
            enumerator->Release();
        }
        if (gpi) {
            gpi->QueryInterface(IID_IVelInputGPI, reinterpret_cast<void **>(&m_input));
            gpi->Release();
        }
        if (m_input)
            m_input->GetCounts(&m_first, &m_second, &m_state);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    ~Poller()
    {
        if (m_input)
            m_input->Release();
    }
    bool isOpen() const { return m_input; }

private:
    void poll()
    {
        int first = m_first, second = m_second, state = m_state;
        m_input->GetCounts(&first, &second, &state);
        if (first != m_first || second != m_second) {
            m_first = first;
            m_second = second;
            m_state = state;
            m_probe->markSeen();
        }
    }

    LatencyProbe *&m_probe;
    QTimer m_timer;
    IVelInputGPI *m_input = nullptr;
    int m_first = 0;
    int m_second = 0;
    int m_state = 0;
};

std::vector<double> &append(std::vector<double> &to, const std::vector<double> &from)
{
    to.insert(to.end(), from.begin(), from.end());
    return to;
}

double perSecond(const ProcessStats::Idle &idle)
{
    return idle.seconds > 0 ? double(idle.threadWakeups) / idle.seconds : NAN;
}

QJsonObject idleJson(const ProcessStats::Idle &idle)
{
    return {{QStringLiteral("seconds"), idle.seconds},
            {QStringLiteral("threadWakeups"), double(idle.threadWakeups)},
            {QStringLiteral("portWakeups"), double(idle.portWakeups)},
            {QStringLiteral("cpuMs"), idle.cpuMs}};
}

void writeHistogram(const QString &path, const LatencyStats &floor, const LatencyStats &product)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&file);
    // Two gnuplot data blocks: index 0 the floor, index 1 the product.
    for (const LatencyStats *stats : {&floor, &product}) {
        for (double us : stats->sorted())
            out << us << '\n';
        out << "\n\n";
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(argc, argv);
    // Creation lines on stderr would time the terminal, not the plug-in.
    QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
    BenchReport report(QStringLiteral("latency"), options.smoke());

    FakeGpiServer server;
    server.addGpi(kInput, GPIT_InputBool);
    BenchInput line(server, kInput);
    if (!line.isOpen()) {
        report.fail(QStringLiteral("cannot open the GPI's events"));
        return report.finish(options.out());
    }

    const int samples = options.count(10000, 50);
    const double idleSeconds = options.seconds(3.0, 0.2);
    LatencyProbe *probe = nullptr;

    std::vector<double> floorSamples;
    std::vector<double> productSamples;
    ProcessStats::Idle productIdle;
    {
        auto input = std::make_unique<CGPIInputBool>();
        Countdown created(1);
        QObject::connect(input.get(), &CGPIBase::initComplete, [&] { created.tick(); });
        QObject::connect(input.get(), &CGPIInputTypeBase::stateChanged, [&] { probe->markSeen(); });
        input->setName(kInput);
        if (!created.wait()) {
            report.fail(QStringLiteral("the input's creation did not complete"));
            return report.finish(options.out());
        }
        Floor floor(probe);
        for (int round = 0; round < kRounds && !report.failed(); ++round) {
            const int count = samples / kRounds;
            LatencyProbe floorProbe(count, kMinGapUs, kMaxGapUs);
            probe = &floorProbe;
            if (!floorProbe.run([&] { floor.change(); }))
                report.fail(QStringLiteral("the floor's waiter stalled"));
            append(floorSamples, floorProbe.samplesUs());

            LatencyProbe productProbe(count, kMinGapUs, kMaxGapUs);
            probe = &productProbe;
            if (!productProbe.run([&] {
                    const HANDLE event = line.flip();
                    productProbe.markSent();
                    BenchInput::announce(event);
                }))
                report.fail(QStringLiteral("the input stalled"));
            append(productSamples, productProbe.samplesUs());
        }
        if (input->state() != line.state())
            report.fail(QStringLiteral("the input's state differs from the server's"));
        productIdle = ProcessStats::idle(idleSeconds);
    }

    struct PollResult
    {
        int intervalMs;
        std::vector<double> samples;
        ProcessStats::Idle idle;
    };
    QList<PollResult> polls;
    for (const int interval : {1, 10}) {
        PollResult result{interval, {}, {}};
        const int count = interval == 1 ? options.count(2000, 20) : options.count(400, 5);
        LatencyProbe pollProbe(count, kMinGapUs, kMaxGapUs + interval * 1000);
        probe = &pollProbe;
        Poller poller(probe, interval);
        if (!poller.isOpen()) {
            report.fail(QStringLiteral("the poller cannot open the GPI"));
            break;
        }
        if (!pollProbe.run([&] {
                pollProbe.markSent();
                line.flip();
            }))
            report.fail(QStringLiteral("the %1 ms poll stalled").arg(interval));
        result.samples = pollProbe.samplesUs();
        result.idle = ProcessStats::idle(idleSeconds);
        polls.append(result);
        server.clearCalls();
    }

    const LatencyStats floorStats(floorSamples);
    const LatencyStats productStats(productSamples);
    const QJsonObject distributions{{QStringLiteral("product"), productStats.toJson()},
                                    {QStringLiteral("floor"), floorStats.toJson()}};
    report.add({QStringLiteral("event latency, median"), productStats.median(),
                QStringLiteral("us"), QStringLiteral("floor median"), floorStats.median(),
                BenchReport::ratio(BenchReport::Op::AtMost, 1.5), distributions});
    report.add({QStringLiteral("event latency, p99"),
                productStats.p99(),
                QStringLiteral("us"),
                QStringLiteral("floor median"),
                floorStats.median(),
                BenchReport::ratio(BenchReport::Op::AtMost, 5.0),
                {}});
    // No waiter can do better than this: the machine's own jitter.
    report.add({QStringLiteral("floor latency, p99"),
                floorStats.p99(),
                QStringLiteral("us"),
                QStringLiteral("floor median"),
                floorStats.median(),
                BenchReport::none(),
                {}});
    report.add({QStringLiteral("event latency, max"),
                productStats.max(),
                QStringLiteral("us"),
                QStringLiteral("floor max"),
                floorStats.max(),
                BenchReport::none(),
                {}});

    for (const PollResult &poll : qAsConst(polls)) {
        const LatencyStats stats(poll.samples);
        const QString name = QStringLiteral("%1 ms poll").arg(poll.intervalMs);
        const bool fast = poll.intervalMs == 1;
        report.add({QStringLiteral("event latency, median, vs %1").arg(name), productStats.median(),
                    QStringLiteral("us"), name + QStringLiteral(" median"), stats.median(),
                    fast ? BenchReport::ratio(BenchReport::Op::AtMost, 0.1) : BenchReport::none(),
                    stats.toJson()});
        report.add({QStringLiteral("idle wake-ups per second, vs %1").arg(name),
                    perSecond(productIdle),
                    QStringLiteral("1/s"),
                    name,
                    perSecond(poll.idle),
                    fast ? BenchReport::ratio(BenchReport::Op::Below, 0.001) : BenchReport::none(),
                    {{QStringLiteral("product"), idleJson(productIdle)},
                     {QStringLiteral("poll"), idleJson(poll.idle)}}});
    }

    if (!options.histogram().isEmpty())
        writeHistogram(options.histogram(), floorStats, productStats);
    return report.finish(options.out());
}
