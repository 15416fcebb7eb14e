// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Event latency of a GPIInputBool as a QML author sees it: the time from the
// server's event until an onStateChanged handler runs in a QQmlEngine, against
// a floor that runs the same handler (a bare waiter that posts to the main
// thread); the same with a C++ slot; the floor against a raw condition-variable
// hand-off; and a QTimer that polls the GPI. Every sample of every variant is
// interleaved in one random order. Then what each costs while nothing happens,
// as the kernel counts it.
#include "benchinput.h"
#include "benchoptions.h"
#include "benchreport.h"
#include "countdown.h"
#include "latencyprobe.h"
#include "latencystats.h"
#include "portfloor.h"
#include "processstats.h"

#include "fakegpiserver.h"
#include "inputs/inputbool.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTextStream>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Must equal the name written out in kDocument, which cannot refer to this constant.
const QString kQmlInput = QStringLiteral("bench.qml");
const QString kCppInput = QStringLiteral("bench.cpp");
const QString kPolledInput = QStringLiteral("bench.polled");
// Pause between two changes: long enough for every thread to block again.
constexpr int kMinGapUs = 100;
constexpr int kMaxGapUs = 600;

// What QML sees of the floor: a type whose stateChanged the floor's waiter
// raises, so that the same QML handler runs as for the product.
class BenchFloor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int state READ state NOTIFY stateChanged)

public:
    int state() const { return m_state; }
    void flip()
    {
        // Toggles, so each call is a real change and raises the signal once, as a flip of the GPI
        // does for the product.
        m_state = m_state == 0 ? 1 : 0;
        emit stateChanged();
    }

signals:
    void stateChanged();

private:
    int m_state = 0;
};

// The QML handlers' way to the probe.
class QmlProbe : public QObject
{
    Q_OBJECT

public:
    // Holds a reference to main()'s pointer and not the pointer's value: the document needs this
    // object before the LatencyProbe exists. No handler may run before main() has set the pointer,
    // since seen() dereferences it unchecked.
    explicit QmlProbe(LatencyProbe *&probe) : m_probe(probe) {}
    Q_INVOKABLE void seen() { m_probe->markSeen(); }

private:
    LatencyProbe *&m_probe;
};

// Both handlers are the same call, so the product and the floor differ only in what happens before
// the signal. The name `probe` is found in the engine's root context.
const char kDocument[] = R"(
import QtQml 2.0
import GPIEnumerator 1.0
import GPIBench 1.0

QtObject {
    property GPIInputBool product: GPIInputBool {
        name: "bench.qml"
        onStateChanged: probe.seen()
    }
    property BenchFloor floor: BenchFloor {
        onStateChanged: probe.seen()
    }
}
)";

// The same hand-off with no port at all: a flag under a mutex and a condition
// variable, the reference for the port's wait.
class RawHandoff
{
public:
    // The thread is started in the body, when the mutex, the condition variable and both flags are
    // already initialised; the thread uses them at once.
    RawHandoff(QObject *context, std::function<void()> reaction)
        : m_context(context), m_reaction(std::move(reaction))
    {
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            for (;;) {
                // The predicate covers spurious wake-ups and a notification sent before the thread
                // waits. Stop is tested first, so a change still pending at destruction is
                // dropped.
                m_wake.wait(lock, [this] { return m_changed || m_stop; });
                if (m_stop)
                    return;
                // The flag holds one change: two made before the thread wakes end in a single
                // post. Each sample must therefore have been seen before the next one is sent.
                m_changed = false;
                // Queued, so the reaction runs in the context's thread and not in this one. The
                // context has to outlive this object.
                QMetaObject::invokeMethod(m_context, m_reaction, Qt::QueuedConnection);
            }
        });
    }
    ~RawHandoff()
    {
        {
            // Setting the flag under the mutex keeps it from falling between the thread's test of
            // the predicate and its sleep, where the notification would be lost and join() would
            // block forever.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    void change(LatencyProbe &probe)
    {
        // The clock starts before the lock is taken, so locking, waking and posting all count
        // towards the sample.
        probe.markSent();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_changed = true;
        }
        // Notified after the mutex is released, so the woken thread does not run straight into a
        // lock that is still held.
        m_wake.notify_one();
    }

private:
    QObject *m_context;
    std::function<void()> m_reaction;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Both flags are read and written only with m_mutex held.
    bool m_changed = false;
    bool m_stop = false;
    std::thread m_thread;
};

// What a QML author would write without events: a timer that reads the GPI's
// counters and reports a change when they moved. It runs only while one of
// its own samples is measured.
class Poller
{
public:
    // Opens the GPI as a COM client of its own. If a step yields no object the later ones are
    // skipped and m_input stays null, so isOpen() has to be checked before start(), which uses the
    // pointer unchecked.
    Poller(LatencyProbe *&probe, int intervalMs) : m_probe(probe)
    {
        IGpiEnumerator *enumerator = nullptr;
        CoCreateInstance(CLSID_GpiEnumerator, nullptr, CLSCTX_ALL, IID_IGpiEnumerator,
                         reinterpret_cast<void **>(&enumerator));
        IUnknown *gpi = nullptr;
        if (enumerator) {
            // The caller of a COM method keeps ownership of a BSTR passed in, hence the free right
            // after the call.
            BSTR name = SysAllocString(reinterpret_cast<LPCWSTR>(kPolledInput.utf16()));
            enumerator->CreateGpi(name, &gpi);
            SysFreeString(name);
            enumerator->Release();
        }
        if (gpi) {
            // QueryInterface adds a reference of its own for m_input, so the one from CreateGpi is
            // released here and the other in the destructor.
            gpi->QueryInterface(IID_IVelInputGPI, reinterpret_cast<void **>(&m_input));
            gpi->Release();
        }
        // Qt's default coarse timer may shift the interval by 5%; the precise type aims at
        // millisecond accuracy, which a 1 ms poll needs.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    }
    ~Poller()
    {
        if (m_input)
            m_input->Release();
    }
    bool isOpen() const { return m_input; }
    // From the GPI's counters as they are now: changes made for the other
    // poller's samples are not this one's.
    void start()
    {
        m_input->GetCounts(&m_first, &m_second, &m_state);
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    // While it runs idle: it never sees a change, it only polls.
    void startIdle()
    {
        // Nothing clears this flag again: once idle, the poller no longer reports to the probe.
        // The idle spans therefore have to come after all latency samples.
        m_idle = true;
        start();
    }

private:
    void poll()
    {
        // Preset with the last known values, so a call that leaves its outputs untouched reads as
        // no change.
        int first = m_first, second = m_second, state = m_state;
        m_input->GetCounts(&first, &second, &state);
        // Compares the counters and not the state: two flips between polls, 0 to 1 to 0, leave the
        // state equal but move the counters.
        if (first != m_first || second != m_second) {
            m_first = first;
            m_second = second;
            m_state = state;
            if (!m_idle) {
                // Stopped before the report, so one sample yields one mark and the timer does not
                // disturb the samples of other variants. The next sample has to call start()
                // again.
                m_timer.stop();
                m_probe->markSeen();
            }
        }
    }

    LatencyProbe *&m_probe;
    QTimer m_timer;
    IVelInputGPI *m_input = nullptr;
    int m_first = 0;
    int m_second = 0;
    int m_state = 0;
    bool m_idle = false;
};

// A switch count the system did not keep becomes NAN, which keeps it apart from a measured zero.
QJsonObject idleJson(const ProcessStats::Idle &idle)
{
    return {{QStringLiteral("seconds"), idle.seconds},
            {QStringLiteral("voluntarySwitches"),
             idle.switches.counted ? double(idle.switches.voluntary) : NAN},
            {QStringLiteral("involuntarySwitches"),
             idle.switches.counted ? double(idle.switches.involuntary) : NAN},
            {QStringLiteral("portWakeups"), idle.wakeups()},
            {QStringLiteral("cpuMs"), idle.cpuMs}};
}

// A rate and not a total, so spans of slightly different length can be compared.
double switchesPerSecond(const ProcessStats::Idle &idle)
{
    return idle.seconds > 0 ? idle.switchCount() / idle.seconds : NAN;
}

void writeHistogram(const QString &path, const LatencyStats &floor, const LatencyStats &product)
{
    QFile file(path);
    // A file that cannot be opened is skipped silently; the report and its result do not depend on
    // it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&file);
    // Two gnuplot data blocks: index 0 the floor, index 1 the product.
    for (const LatencyStats *stats : {&floor, &product}) {
        for (double us : stats->sorted())
            out << us << '\n';
        // The last value already ended its line, so these two newlines make two blank lines, which
        // is what gnuplot takes as the start of the next index.
        out << "\n\n";
    }
}

// Median and p99 of the product against the same of its floor.
void addPair(BenchReport &report, const QString &what, const LatencyStats &product,
             const LatencyStats &floor, const QString &floorName)
{
    // With a floor median of 40 us the product may take up to 50 us. The p99 below gets the wider
    // factor 1.5, so 40 us there allows 60 us. The full statistics of both sides go with the
    // median only.
    report.add({QStringLiteral("event latency, %1, median").arg(what), product.median(),
                QStringLiteral("us"), floorName + QStringLiteral(" median"), floor.median(),
                BenchReport::ratio(BenchReport::Op::AtMost, 1.25),
                QJsonObject{{QStringLiteral("product"), product.toJson()},
                            {QStringLiteral("floor"), floor.toJson()}}});
    report.add({QStringLiteral("event latency, %1, p99").arg(what), product.p99(),
                QStringLiteral("us"), floorName + QStringLiteral(" p99"), floor.p99(),
                BenchReport::ratio(BenchReport::Op::AtMost, 1.5), QJsonObject{}});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(argc, argv);
    // Creation lines on stderr would time the terminal, not the plug-in.
    QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
    BenchReport report(QStringLiteral("latency"), options.smoke());
    // Both types must be registered before the document that imports them is created.
    qmlRegisterType<CGPIInputBool>("GPIEnumerator", 1, 0, "GPIInputBool");
    qmlRegisterType<BenchFloor>("GPIBench", 1, 0, "BenchFloor");

    FakeGpiServer server;
    for (const QString &name : {kQmlInput, kCppInput, kPolledInput})
        server.addGpi(name, GPIT_InputBool);
    BenchInput qmlLine(server, kQmlInput);
    BenchInput cppLine(server, kCppInput);
    BenchInput polledLine(server, kPolledInput);
    if (!qmlLine.isOpen() || !cppLine.isOpen() || !polledLine.isOpen()) {
        report.fail(QStringLiteral("cannot open the GPIs' events"));
        return report.finish(options.out());
    }

    // Stays null until the run is built further down. The QML probe, the pollers and the slots all
    // refer to this variable itself, so one assignment reaches every one of them.
    LatencyProbe *probe = nullptr;
    QmlProbe qmlProbe(probe);
    QQmlEngine engine;
    // Set before create(), so that the name is already there for the handlers of the document.
    engine.rootContext()->setContextProperty(QStringLiteral("probe"), &qmlProbe);
    QQmlComponent component(&engine);
    component.setData(kDocument, QUrl::fromLocalFile(QStringLiteral("latency.qml")));
    // Creating the document also writes the product's name, so the creation of the QML input
    // begins here.
    std::unique_ptr<QObject> root(component.create());
    if (!root) {
        report.fail(QStringLiteral("the QML document did not load: ") + component.errorString());
        return report.finish(options.out());
    }
    // Either cast gives null if the property holds something else; both results are tested
    // together with the completions below.
    auto *qmlInput = qobject_cast<CGPIInputBool *>(root->property("product").value<QObject *>());
    auto *qmlFloor = qobject_cast<BenchFloor *>(root->property("floor").value<QObject *>());

    CGPIInputBool cppInput;
    QObject::connect(&cppInput, &CGPIInputTypeBase::stateChanged, [&] { probe->markSeen(); });
    Countdown created(2);
    for (CGPIInputBool *input : {qmlInput, &cppInput})
        QObject::connect(input, &CGPIBase::initComplete, [&] { created.tick(); });
    // Named only after the connection is in place, so its completion is sure to be counted.
    cppInput.setName(kCppInput);
    // The null tests come first, so a missing object fails at once without waiting for a
    // completion that could not arrive.
    if (!qmlInput || !qmlFloor || !created.wait()) {
        report.fail(QStringLiteral("the inputs' creations did not complete"));
        return report.finish(options.out());
    }

    // Receives the posts of the waiters and so fixes the main thread as the place where their
    // reactions run. Declared before them, it is destroyed after them.
    QObject context;
    // Flips the object inside the document and does not mark the probe directly, so the sample
    // ends in the QML handler, as the product's does. The C++ floor marks the probe itself.
    PortFloor qmlFloorWaiter(&context, [qmlFloor] { qmlFloor->flip(); });
    PortFloor cppFloor(&context, [&] { probe->markSeen(); });
    RawHandoff raw(&context, [&] { probe->markSeen(); });
    Poller fastPoll(probe, 1);
    Poller slowPoll(probe, 10);
    if (!fastPoll.isOpen() || !slowPoll.isOpen()) {
        report.fail(QStringLiteral("the poller cannot open the GPI"));
        return report.finish(options.out());
    }

    const int samples = options.count(5000, 20);
    LatencyProbe run(kMinGapUs, kMaxGapUs);
    // From here on the handlers may run. This must come before the first sample is sent.
    probe = &run;
    // Builds the trigger for a product sample. The state is changed first, then the clock starts,
    // then the event is announced, so the fake server's own bookkeeping is not counted as latency.
    const auto flipper = [&run](BenchInput &line) {
        return [&run, &line] {
            const HANDLE event = line.flip();
            run.markSent();
            BenchInput::announce(event);
        };
    };
    // Each add() returns the number under which samplesUs() later hands out that variant's
    // samples. Product and floor get equal sample counts, so their percentiles rest on the same
    // amount of data.
    const int productQml = run.add({flipper(qmlLine), samples, 0, {}});
    const int floorQml = run.add({[&] { qmlFloorWaiter.change(run); }, samples, 0, {}});
    const int productCpp = run.add({flipper(cppLine), samples, 0, {}});
    const int floorCpp = run.add({[&] { cppFloor.change(run); }, samples, 0, {}});
    const int rawCpp = run.add({[&] { raw.change(run); }, samples, 0, {}});
    // The clock starts before the flip here, because the moved counters are themselves what a
    // poller sees. No event is announced, as nothing in the poller waits for one.
    const auto poll = [&run, &polledLine] {
        run.markSent();
        polledLine.flip();
    };
    // The start function gives the poller a fresh baseline and restarts the timer that its last
    // sample stopped. The pollers get fewer samples, since each one takes up to a whole interval.
    const int fast = run.add({poll, options.count(1000, 10), 1000, [&] { fastPoll.start(); }});
    const int slow = run.add({poll, options.count(300, 5), 10000, [&] { slowPoll.start(); }});
    if (!run.run())
        report.fail(QStringLiteral("a change stalled"));
    // Latency alone would not show an input that ended with a stale value, so the final states are
    // compared too.
    if (qmlInput->state() != qmlLine.state() || cppInput.state() != cppLine.state())
        report.fail(QStringLiteral("an input's state differs from the server's"));
    server.clearCalls();

    const double idleSeconds = options.seconds(3.0, 0.2);
    // Both pollers are stopped during this span, but the two inputs, the two floors and the raw
    // hand-off are all alive and blocked. The figure covers all of them, not one input alone.
    const ProcessStats::Idle productIdle = ProcessStats::idle(idleSeconds);
    // One poller at a time: each is stopped before the next span, so a span holds the cost of a
    // single timer on top of the blocked threads.
    fastPoll.startIdle();
    const ProcessStats::Idle fastIdle = ProcessStats::idle(idleSeconds);
    fastPoll.stop();
    slowPoll.startIdle();
    const ProcessStats::Idle slowIdle = ProcessStats::idle(idleSeconds);
    slowPoll.stop();

    const LatencyStats productQmlStats(run.samplesUs(productQml));
    const LatencyStats floorQmlStats(run.samplesUs(floorQml));
    const LatencyStats productCppStats(run.samplesUs(productCpp));
    const LatencyStats floorCppStats(run.samplesUs(floorCpp));
    const LatencyStats rawStats(run.samplesUs(rawCpp));
    addPair(report, QStringLiteral("QML handler"), productQmlStats, floorQmlStats,
            QStringLiteral("floor with the same handler,"));
    addPair(report, QStringLiteral("C++ slot"), productCppStats, floorCppStats,
            QStringLiteral("floor,"));
    // Judges the floor itself: were it slow, the product would look good beside it. With a raw
    // median of 20 us it may take at most 21 us.
    report.add({QStringLiteral("floor (port wait and post), median"), floorCppStats.median(),
                QStringLiteral("us"), QStringLiteral("raw condition-variable hand-off"),
                rawStats.median(), BenchReport::ratio(BenchReport::Op::AtMost, 1.05),
                QJsonObject{{QStringLiteral("raw"), rawStats.toJson()}}});
    report.add({QStringLiteral("floor (port wait and post), p99"), floorCppStats.p99(),
                QStringLiteral("us"), QStringLiteral("raw hand-off p99"), rawStats.p99(),
                BenchReport::none(), QJsonObject{}});
    // Shown without a limit, since a single delay by the scheduler can decide a maximum.
    report.add({QStringLiteral("event latency, QML handler, max"), productQmlStats.max(),
                QStringLiteral("us"), QStringLiteral("floor max"), floorQmlStats.max(),
                BenchReport::none(), QJsonObject{}});

    // Ties a poller's latency variant to its idle span. The pointer refers to a local of main()
    // that outlives the loop. Only the 1 ms poll is judged; the 10 ms one is shown for comparison.
    struct Poll
    {
        QString name;
        int variant;
        const ProcessStats::Idle *idle;
        bool judged;
    };
    for (const Poll &p : {Poll{QStringLiteral("1 ms poll"), fast, &fastIdle, true},
                          Poll{QStringLiteral("10 ms poll"), slow, &slowIdle, false}}) {
        const LatencyStats stats(run.samplesUs(p.variant));
        // Against a poll median of 500 us, the ratio 0.1 asks for a product median of at most 50
        // us.
        report.add(
            {QStringLiteral("event latency, QML handler, median, vs %1").arg(p.name),
             productQmlStats.median(), QStringLiteral("us"), p.name + QStringLiteral(" median"),
             stats.median(),
             p.judged ? BenchReport::ratio(BenchReport::Op::AtMost, 0.1) : BenchReport::none(),
             stats.toJson()});
        // Judged only if the system counted switches. A poller with 1,000 switches a second would
        // leave the product fewer than one.
        report.add({QStringLiteral("idle: context switches per second, vs %1%2")
                        .arg(p.name,
                             QLatin1String(ProcessStats::Idle::note(productIdle.switches.counted))),
                    switchesPerSecond(productIdle), QStringLiteral("1/s"), p.name,
                    switchesPerSecond(*p.idle),
                    p.judged && productIdle.switches.counted
                        ? BenchReport::ratio(BenchReport::Op::Below, 0.001)
                        : BenchReport::none(),
                    QJsonObject{{QStringLiteral("product"), idleJson(productIdle)},
                                {QStringLiteral("poll"), idleJson(*p.idle)}}});
        // If the poller used 30 ms of processor time in its span, the product would have to stay
        // below 0.3 ms.
        report.add(
            {QStringLiteral("idle: process CPU time, vs %1").arg(p.name), productIdle.cpuMs,
             QStringLiteral("ms"), p.name, p.idle->cpuMs,
             p.judged ? BenchReport::ratio(BenchReport::Op::Below, 0.01) : BenchReport::none(),
             QJsonObject{}});
    }
    // Judged as an absolute zero and not against a poller: a blocked waiter has no reason to wake
    // while nothing changes.
    report.add({QStringLiteral("idle: waiter wake-ups (port's count)") +
                    QLatin1String(ProcessStats::Idle::note(productIdle.portCounted)),
                productIdle.wakeups(), QString(), QString(), NAN,
                productIdle.portCounted ? BenchReport::value(BenchReport::Op::Equal, 0.0)
                                        : BenchReport::none(),
                QJsonObject{}});

    // The floor is passed first, which makes it index 0 in the file.
    if (!options.histogram().isEmpty())
        writeHistogram(options.histogram(), floorQmlStats, productQmlStats);
    // The document is declared before `created` and `run`, so it would otherwise outlive them.
    // Destroying it here ends its connections and handlers while what they refer to still exists.
    root.reset();
    return report.finish(options.out());
}

#include "bench_latency.moc"
