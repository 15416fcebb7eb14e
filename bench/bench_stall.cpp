// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The QML thread while the server holds every lookup for 300 ms: how long any
// getter, invokable or queued reaction of any type keeps it. Judged on a high
// percentile of every call timed, as one maximum on a busy machine is mostly
// the scheduler's.
#include "benchoptions.h"
#include "benchreport.h"
#include "countdown.h"
#include "latencyprobe.h"
#include "latencystats.h"

#include "core/gpipool.h"
#include "fakegpiserver.h"
#include "inputs/inputbool.h"
#include "inputs/inputhandle.h"
#include "inputs/inputwheel.h"
#include "inputs/sensor.h"
#include "list/gpilist.h"
#include "outputs/outputbool.h"
#include "outputs/outputcommand.h"
#include "outputs/outputhandle.h"
#include "outputs/outputtext.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaProperty>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The type is kept beside the object because it gives both names: `<type>.a` for the first set-up
// and the final check, `<type>.b` for the rename. `input` decides whether timeCalls also runs
// OnEvent.
struct Subject
{
    std::unique_ptr<CGPIBase> object;
    GpiType type;
    bool input;
};

// Written together with g_longestNs, over the calls of every object, so that the report can name
// the slowest one: class name, then the position of the call within one timeCalls pass.
QString g_longestCall;
long long g_longestNs = 0;

// Every call QML can make on the object, each one's time added to `callsUs`.
void timeCalls(QObject &object, bool input, std::vector<double> &callsUs)
{
    // Counts the timed calls. Properties come first, so a number below propertyCount() is also the
    // property's index; the numbers after that depend on which methods the type has.
    int index = 0;
    const auto timed = [&](auto call) {
        const long long start = benchNowNs();
        call();
        const long long took = benchNowNs() - start;
        callsUs.push_back(double(took) / 1000.0);
        // The label is built after `took` is read, so its cost is in no sample.
        if (took > g_longestNs) {
            g_longestNs = took;
            g_longestCall = QStringLiteral("%1 call %2")
                                .arg(QLatin1String(object.metaObject()->className()))
                                .arg(index);
        }
        ++index;
    };
    const QMetaObject *meta = object.metaObject();
    // Starts at 0 rather than propertyOffset(), so inherited properties are read too, down to
    // QObject's objectName.
    for (int i = 0; i < meta->propertyCount(); ++i)
        timed([&] { meta->property(i).read(&object); });
    // One function serves every type: a method the class lacks gives -1 and its call is skipped.
    // The signature must be in normalized form, without spaces, or the lookup misses it and the
    // call silently goes untimed.
    const auto has = [meta](const char *signature) { return meta->indexOfMethod(signature) >= 0; };
    if (has("properLEDGPIName()"))
        timed([&] { QMetaObject::invokeMethod(&object, "properLEDGPIName"); });
    if (has("pulseState(int)"))
        timed([&] { QMetaObject::invokeMethod(&object, "pulseState", Q_ARG(int, 10)); });
    if (has("qSetOutputText(int,int,QString)"))
        timed([&] {
            QMetaObject::invokeMethod(&object, "qSetOutputText", Q_ARG(int, 0), Q_ARG(int, 0),
                                      Q_ARG(QString, QStringLiteral("x")));
        });
    for (const char *name : {"state", "value"}) {
        const int index = meta->indexOfProperty(name);
        // The index is tested first, as a type may have neither property; a read-only one was
        // already covered by the reads above. The int 1 is converted to the property's own type.
        if (index >= 0 && meta->property(index).isWritable())
            timed([&] { meta->property(index).write(&object, 1); });
    }
    // The reaction to a GPI event, as the waiter queues it.
    if (input)
        timed([&] { QMetaObject::invokeMethod(&object, "OnEvent", Qt::DirectConnection); });
}

} // namespace

// Sets every object up on its first name while lookups are fast, then slows the server, renames
// them all and times calls for as long as the renames are pending.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
    BenchReport report(QStringLiteral("stall"), options.smoke());
    // In milliseconds: 0.3 s gives 300, 0.02 s gives 20.
    const double holdMs = options.seconds(0.3, 0.02) * 1000.0;

    // Declared before the objects, so it is destroyed after them on return from main.
    FakeGpiServer server;
    const GpiType types[] = {GPIT_OutputBool, GPIT_OutputHandle, GPIT_OutputText,
                             GPIT_InputBool,  GPIT_InputHandle,  GPIT_InputWheel,
                             GPIT_Sensor,     GPIT_OutputCommand};
    std::vector<Subject> subjects;
    // Each type gets two GPIs, so that the later rename has a real target and starts a new lookup.
    for (GpiType type : types) {
        for (const char *suffix : {"a", "b"})
            server.addGpi(QStringLiteral("%1.%2").arg(gpiTypeName(type)).arg(suffix), type);
        Subject s{nullptr, type, false};
        switch (type) {
        case GPIT_OutputBool:
            s.object = std::make_unique<CGPIOutputBool>();
            break;
        case GPIT_OutputHandle:
            s.object = std::make_unique<CGPIOutputHandle>();
            break;
        case GPIT_OutputText:
            s.object = std::make_unique<CGPIOutputText>();
            break;
        case GPIT_InputBool:
            s.object = std::make_unique<CGPIInputBool>();
            break;
        case GPIT_InputHandle:
            s.object = std::make_unique<CGPIInputHandle>();
            break;
        case GPIT_InputWheel:
            s.object = std::make_unique<CGPIInputWheel>();
            break;
        case GPIT_Sensor:
            s.object = std::make_unique<CGPISensor>();
            break;
        // Takes GPIT_OutputCommand, the one entry of `types` without its own case. A type added to
        // the array needs a case here, or it is measured with the wrong class.
        default:
            s.object = std::make_unique<CGPIOutputCommand>();
            break;
        }
        s.input = gpiIsInput(type);
        Countdown done(1);
        // Connected before setName, so that the signal cannot be missed.
        QObject::connect(s.object.get(), &CGPIBase::initComplete, [&] { done.tick(); });
        s.object->setName(QStringLiteral("%1.a").arg(gpiTypeName(type)));
        const bool completed = done.wait(10000);
        // `done` lives for one pass of the loop and the lambda refers to it. Left connected, the
        // initComplete of the later rename would tick a counter that no longer exists.
        QObject::disconnect(s.object.get(), &CGPIBase::initComplete, nullptr, nullptr);
        if (!completed)
            report.fail(QStringLiteral("a first set-up did not complete"));
        subjects.push_back(std::move(s));
    }
    auto list = std::make_unique<CGPIList>();

    // Every object renames; the server takes its time over each lookup
    // (a delay, not a gate, so that no held call contends with the calls
    // measured for the fake server's lock).
    server.setLookupDelay(int(holdMs) + 50);
    // The delay is already set here, so each of these lookups takes 350 ms against a measuring
    // time of 300 ms; the spare 50 ms cover the last round running over.
    for (Subject &s : subjects)
        s.object->setName(QStringLiteral("%1.b").arg(gpiTypeName(s.type)));
    list->setType(QStringLiteral("GPIT_InputBool"));

    std::vector<double> callsUs;
    int rounds = 0;
    const long long start = benchNowNs();
    // Tested once per round, so the real time is somewhat longer than holdMs; heldMs takes it
    // afterwards and serves as the baseline.
    while (double(benchNowNs() - start) / 1e6 < holdMs) {
        for (Subject &s : subjects)
            timeCalls(*s.object, s.input, callsUs);
        timeCalls(*list, false, callsUs);
        // Delivers what was queued to this thread, between the samples and not as part of one.
        QCoreApplication::processEvents();
        // The fake server logs every call; a growing log would be measured too.
        server.clearCalls();
        ++rounds;
    }
    const double heldMs = double(benchNowNs() - start) / 1e6;
    // An object that still has its first name has not finished its rename. Any other name means
    // that some calls were timed with no lookup pending, and the run proves nothing.
    for (Subject &s : subjects) {
        if (s.object->name() != QStringLiteral("%1.a").arg(gpiTypeName(s.type)))
            report.fail(QStringLiteral("a lookup completed within the hold"));
    }

    const LatencyStats calls(callsUs);
    // The list is not among the subjects, hence the + 1: 8 + 1 = 9 types.
    const QJsonObject details{{QStringLiteral("rounds"), rounds},
                              {QStringLiteral("calls"), calls.count()},
                              {QStringLiteral("longestCall"), g_longestCall},
                              {QStringLiteral("types"), int(subjects.size()) + 1}};
    // Samples are in microseconds, so / 1000 gives ms. The bound scales with the hold: 0.0033 of
    // 300 ms is about 1 ms.
    report.add(
        {QStringLiteral("stall: QML-thread call of every type while lookups are held, p99.9"),
         calls.percentile(99.9) / 1000.0, QStringLiteral("ms"), QStringLiteral("the lookups held"),
         heldMs, BenchReport::ratio(BenchReport::Op::AtMost, 0.0033), details});
    // Reported without a bound; `longestCall` in the details tells which call it was.
    report.add(
        {QStringLiteral("stall: longest QML-thread call of every type while lookups are held"),
         calls.max() / 1000.0, QStringLiteral("ms"), QStringLiteral("the lookups held"), heldMs,
         BenchReport::none(), details});
    // The objects go first, while their lookups may still be running, then the pool is drained,
    // and the server goes last.
    subjects.clear();
    list.reset();
    // The lookups still running end before the server does.
    GpiPool::pool()->waitForDone();
    return report.finish(options.out());
}
