// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Inputs sharing one GPI: 1, 2 and 10 GPIInputBools on one key, 10,000
// changes in bursts the counters can replay. Every input must end equal to
// the server, with as many signals per change as a single input gets.
//
// And inputs of each kind joining a GPI that another input follows, 1,000
// times, the GPI changing once at a random moment of each join's set-up: a
// change after the joiner's read wakes the follower's waiter, which takes the
// auto-reset event. Every joiner must end equal to the server.
#include "benchoptions.h"
#include "benchreport.h"
#include "countdown.h"

#include "fakegpiserver.h"
#include "inputs/inputbool.h"
#include "inputs/inputhandle.h"
#include "inputs/inputwheel.h"
#include "inputs/sensor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kBurst = 5; // within the ten transitions a reaction replays

struct Result
{
    double signalsPerChange = 0.0; // the fewest of any input
    int equal = 0;                 // inputs that end equal to the server
    bool completed = true;
};

// Attaches all the inputs to one new GPI, toggles it in bursts and counts the signals of each
// input separately, so that one input falling behind is not hidden by the others.
Result run(FakeGpiServer &server, int inputs, int changes)
{
    // The number of inputs is part of the name, so each call from main works on a GPI of its own
    // with no listeners left from the call before.
    const QString name = QStringLiteral("bench.shared.%1").arg(inputs);
    server.addGpi(name, GPIT_InputBool);
    std::vector<std::unique_ptr<CGPIInputBool>> objects;
    std::vector<int> emitted(size_t(inputs), 0);
    Countdown done(inputs);
    for (int i = 0; i < inputs; ++i) {
        objects.push_back(std::make_unique<CGPIInputBool>());
        // Connected before the name is set, so that a completion cannot come before anyone
        // listens.
        QObject::connect(objects.back().get(), &CGPIBase::initComplete, [&] { done.tick(); });
        objects.back()->setName(name);
    }
    Result result;
    result.completed = done.wait(10000);
    // Each burst waits until every input has seen all its changes.
    Countdown seen(0);
    // Connected only after the wait for the set-ups, so that the counts cover the toggles and not
    // the set-up.
    for (int i = 0; i < inputs; ++i)
        QObject::connect(objects[size_t(i)].get(), &CGPIInputBool::stateChanged, [&, i] {
            ++emitted[size_t(i)];
            seen.tick();
        });
    for (int made = 0; made < changes && result.completed;) {
        // The last burst takes what is left: 10,000 changes make 2,000 full bursts, while 52 would
        // end with a burst of 2.
        const int burst = qMin(kBurst, changes - made);
        // The count is set before the first toggle, or signals arriving early would be lost to the
        // reset. Ten inputs and a burst of five make 50 ticks.
        seen.reset(burst * inputs);
        for (int i = 0; i < burst; ++i)
            server.toggle(name);
        made += burst;
        result.completed = seen.wait(10000);
    }
    // Delivers what is still queued after the last burst, so that surplus signals enter the counts
    // as well.
    QCoreApplication::processEvents();
    const int state = server.gpi(name).state;
    // A start above any real figure, lowered to the minimum by the loop. With 10,000 changes,
    // inputs that emitted 10,000 and 9,990 signals give 0.999.
    result.signalsPerChange = 1e9;
    for (size_t i = 0; i < objects.size(); ++i) {
        result.signalsPerChange = std::min(result.signalsPerChange, double(emitted[i]) / changes);
        result.equal += objects[i]->state() == state ? 1 : 0;
    }
    return result;
}

// How each kind changes its GPI, what the server then holds and what the
// input shows, as a binding on its value reads it.
template <class Input> struct Kind;

template <> struct Kind<CGPIInputBool>
{
    static constexpr GpiType type = GPIT_InputBool;
    static constexpr auto changed = &CGPIInputBool::stateChanged;
    static QString name() { return QStringLiteral("GPIInputBool"); }
    static void change(FakeGpiServer &server, const QString &gpi) { server.toggle(gpi); }
    static double truth(const FakeGpiServer &server, const QString &gpi)
    {
        return server.gpi(gpi).state;
    }
    static double shown(const CGPIInputBool &input) { return input.state(); }
};

template <> struct Kind<CGPIInputHandle>
{
    static constexpr GpiType type = GPIT_InputHandle;
    static constexpr auto changed = &CGPIInputHandle::valueChanged;
    static QString name() { return QStringLiteral("GPIInputHandle"); }
    // Between the two ends of the range, 0 and 100.
    static void change(FakeGpiServer &server, const QString &gpi)
    {
        server.setHandleValue(gpi, 100 - server.gpi(gpi).rawValue);
    }
    static double truth(const FakeGpiServer &server, const QString &gpi)
    {
        return server.gpi(gpi).rawValue / 100.0;
    }
    static double shown(const CGPIInputHandle &input) { return input.value(); }
};

template <> struct Kind<CGPIInputWheel>
{
    static constexpr GpiType type = GPIT_InputWheel;
    static constexpr auto changed = &CGPIInputWheel::stateChanged;
    static QString name() { return QStringLiteral("GPIInputWheel"); }
    static void change(FakeGpiServer &server, const QString &gpi) { server.turnWheel(gpi, 1); }
    static double truth(const FakeGpiServer &server, const QString &gpi)
    {
        const FakeGpi model = server.gpi(gpi);
        return model.first - model.second;
    }
    static double shown(const CGPIInputWheel &input) { return input.state(); }
};

template <> struct Kind<CGPISensor>
{
    static constexpr GpiType type = GPIT_Sensor;
    static constexpr auto changed = &CGPISensor::valueChanged;
    static QString name() { return QStringLiteral("GPISensor"); }
    static void change(FakeGpiServer &server, const QString &gpi)
    {
        server.setSensorValue(gpi, 1.0 - server.gpi(gpi).sensorValue);
    }
    static double truth(const FakeGpiServer &server, const QString &gpi)
    {
        return server.gpi(gpi).sensorValue;
    }
    static double shown(const CGPISensor &input) { return input.value(); }
};

struct JoinResult
{
    int equal = 0; // joiners that end equal to the server
    bool completed = true;
};

// One input, its value as a binding shows it, and a way to wait until that
// equals the server's.
template <class Input> class Watched
{
public:
    Watched() : m_shown(Kind<Input>::shown(input))
    {
        QObject::connect(&input, Kind<Input>::changed, [this] {
            m_shown = Kind<Input>::shown(input);
            m_loop.quit();
        });
        m_timeout.setSingleShot(true);
        QObject::connect(&m_timeout, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    }

    // Runs the event loop until the value shown is `truth` or `timeoutMs`
    // have passed (a change that never comes is what this looks for).
    bool settle(double truth, int timeoutMs)
    {
        m_timeout.start(timeoutMs);
        while (m_shown != truth && m_timeout.isActive())
            m_loop.exec();
        m_timeout.stop();
        return m_shown == truth;
    }

    Input input;

private:
    double m_shown;
    QEventLoop m_loop;
    QTimer m_timeout;
};

// Blocks the calling thread for `delay`: sleeping would round it up to the
// timer's granularity, far coarser than a set-up.
void spin(std::chrono::nanoseconds delay)
{
    const auto end = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < end) {
    }
}

// `joins` times: an input joins the GPI that `follower` follows while another
// thread changes the GPI once, at a random moment within about twice a join's
// set-up; it counts when, once both settled, it shows what the server holds.
template <class Input> JoinResult joinWhileChanging(FakeGpiServer &server, int joins)
{
    const QString gpi = QStringLiteral("bench.join.%1").arg(Kind<Input>::name());
    server.addGpi(gpi, Kind<Input>::type);
    Watched<Input> follower;
    JoinResult result;
    Countdown followed(1);
    QObject::connect(&follower.input, &CGPIBase::initComplete, [&] { followed.tick(); });
    follower.input.setName(gpi);
    result.completed = followed.wait(10000);
    const auto join = [&](std::chrono::nanoseconds delay, bool change) {
        Watched<Input> joiner;
        Countdown done(1);
        QObject::connect(&joiner.input, &CGPIBase::initComplete, [&] { done.tick(); });
        std::thread changer;
        if (change)
            changer = std::thread([&] {
                spin(delay);
                Kind<Input>::change(server, gpi);
            });
        joiner.input.setName(gpi);
        const bool named = done.wait(10000);
        if (changer.joinable())
            changer.join();
        const double truth = Kind<Input>::truth(server, gpi);
        if (!named || !follower.settle(truth, 10000))
            result.completed = false;
        return joiner.settle(truth, 200);
    };

    // The time of a join's set-up when nothing changes, to aim the changes.
    std::vector<qint64> setUps;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        join({}, false);
        setUps.push_back(timer.nsecsElapsed());
    }
    std::sort(setUps.begin(), setUps.end());
    const qint64 window = 2 * setUps[setUps.size() / 2];
    std::mt19937 random(20);
    std::uniform_int_distribution<qint64> moment(0, window);
    for (int i = 0; i < joins && result.completed; ++i)
        result.equal += join(std::chrono::nanoseconds(moment(random)), true) ? 1 : 0;
    server.removeGpi(gpi);
    return result;
}

template <class Input> void reportJoins(BenchReport &report, FakeGpiServer &server, int joins)
{
    const JoinResult result = joinWhileChanging<Input>(server, joins);
    if (!result.completed)
        report.fail(
            QStringLiteral("a %1 on a shared GPI missed a change").arg(Kind<Input>::name()));
    report.add({QStringLiteral("shared: %1s joining a GPI that changes meanwhile, ending equal to "
                               "the server")
                    .arg(Kind<Input>::name()),
                double(result.equal),
                QStringLiteral("joins"),
                QStringLiteral("joins made"),
                double(joins),
                BenchReport::ratio(BenchReport::Op::Equal, 1.0),
                {}});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
    BenchReport report(QStringLiteral("shared"), options.smoke());
    const int changes = options.count(10000, 50);

    FakeGpiServer server;
    const Result single = run(server, 1, changes);
    if (!single.completed)
        report.fail(QStringLiteral("a single input missed changes"));
    for (int inputs : {2, 10}) {
        const Result shared = run(server, inputs, changes);
        if (!shared.completed)
            report.fail(QStringLiteral("%1 inputs on one GPI missed changes").arg(inputs));
        report.add({QStringLiteral("shared: %1 inputs on one GPI, signals per change").arg(inputs),
                    shared.signalsPerChange,
                    QStringLiteral("signals"),
                    QStringLiteral("a single input"),
                    single.signalsPerChange,
                    BenchReport::ratio(BenchReport::Op::Equal, 1.0),
                    {{QStringLiteral("changes"), changes}}});
        report.add(
            {QStringLiteral("shared: %1 inputs on one GPI, ending equal to the server").arg(inputs),
             double(shared.equal),
             QStringLiteral("inputs"),
             QStringLiteral("inputs on the GPI"),
             double(inputs),
             BenchReport::ratio(BenchReport::Op::Equal, 1.0),
             {}});
    }
    const int joins = options.count(1000, 20);
    reportJoins<CGPIInputBool>(report, server, joins);
    reportJoins<CGPIInputHandle>(report, server, joins);
    reportJoins<CGPIInputWheel>(report, server, joins);
    reportJoins<CGPISensor>(report, server, joins);
    return report.finish(options.out());
}
