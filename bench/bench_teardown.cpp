// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Destruction and exit while the server hangs: one object whose lookup is
// held, 1,000 objects with 100 ms lookups pending, a process whose lookup
// never returns, and processes that end with slow or queued lookups.
#include "benchoptions.h"
#include "benchreport.h"
#include "latencyprobe.h"

#include "childprocess.h"
#include "core/gpipool.h"
#include "fakegpiserver.h"
#include "inputs/inputbool.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kPendingLookupMs = 100;
// The exit children's own exit handler.
constexpr int kExitHandlerMs = 500;

// The child process: its lookup is held for ever, and it returns from main.
int runHungChild()
{
    // Holding starts before the input gets its name, so the lookup cannot slip through.
    auto *server = new FakeGpiServer; // never destroyed: that would release it
    server->addGpi(QStringLiteral("Stuck"), GPIT_InputBool);
    server->holdLookups();
    CGPIInputBool input;
    input.setName(QStringLiteral("Stuck"));
    // The result is computed while the input still exists; the input is then destroyed with its
    // lookup held, and main returns. 0 tells the parent that a lookup really hung, while 2 makes
    // it report a failure, since an exit without a hung lookup would prove nothing.
    return server->waitForHeldLookup() ? 0 : 2;
}

// A child that returns from main while lookups run: one that takes 1.5 s
// (slow) with an exit handler of 0.5 s, or 200 of 5 ms, most still queued,
// their objects left alive. It tells the parent when it returns.
int runExitChild(bool slow)
{
    auto *server = new FakeGpiServer; // never destroyed, so that lookups return
    if (slow) {
        std::atexit([] { QThread::msleep(kExitHandlerMs); });
        server->setLookupDelay(1500);
        server->addGpi(QStringLiteral("Slow"), GPIT_InputBool);
        (new CGPIInputBool)->setName(QStringLiteral("Slow"));
        if (!server->waitForCalls(QStringLiteral("FindGpi"), 1))
            return 2;
    } else {
        server->setLookupDelay(5);
        for (int i = 0; i < 200; ++i) {
            const QString name = QStringLiteral("Queued%1").arg(i);
            server->addGpi(name, GPIT_InputBool);
            (new CGPIInputBool)->setName(name);
        }
    }
    std::fputs("exiting\n", stdout);
    std::fflush(stdout);
    return 0;
}

struct ExitRuns
{
    int runs = 0;
    int crashes = 0;
    double longestMs = 0;
};

// `runs` children of one kind, a few at a time: how many did not end cleanly,
// and the longest time from main's return to the end of the process.
ExitRuns runExitChildren(bool slow, int runs)
{
    constexpr int kAtOnce = 8;
    QProcessEnvironment environment = environmentWithoutLeakCheck();
    ExitRuns result;
    while (result.runs < runs) {
        const int batch = std::min(kAtOnce, runs - result.runs);
        std::vector<std::unique_ptr<QProcess>> children;
        for (int i = 0; i < batch; ++i) {
            children.push_back(std::make_unique<QProcess>());
            children.back()->setProcessEnvironment(environment);
            children.back()->start(QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("--exit-child"),
                                    slow ? QStringLiteral("slow") : QStringLiteral("queued")});
        }
        for (auto &child : children) {
            bool exiting = false;
            while (!exiting && child->waitForReadyRead(60000))
                exiting = child->readAll().contains("exiting");
            const long long returned = benchNowNs();
            const bool ended = child->waitForFinished(60000);
            const double ms = double(benchNowNs() - returned) / 1e6;
            ++result.runs;
            if (!exiting || !ended || child->exitStatus() != QProcess::NormalExit ||
                child->exitCode() != 0) {
                ++result.crashes;
                continue;
            }
            result.longestMs = std::max(result.longestMs, ms);
        }
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--exit-child") == 0) {
        QCoreApplication app(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
        return runExitChild(qstrcmp(argv[2], "slow") == 0);
    }
    if (argc > 1 && qstrcmp(argv[1], "--hung-child") == 0) {
        QCoreApplication app(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
        return runHungChild();
    }
    QCoreApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
    BenchReport report(QStringLiteral("teardown"), options.smoke());
    const int batch = options.count(1000, 20);
    const int singles = options.count(50, 3);

    auto server = std::make_unique<FakeGpiServer>();
    for (int i = 0; i < batch; ++i)
        server->addGpi(QStringLiteral("bench.teardown.%1").arg(i), GPIT_InputBool);

    // One object whose lookup the server holds, against one with nothing
    // running; the longest of several.
    long long heldNs = 0;
    long long idleNs = 0;
    for (int i = 0; i < singles && !report.failed(); ++i) {
        auto idle = std::make_unique<CGPIInputBool>();
        long long start = benchNowNs();
        idle.reset();
        idleNs = std::max(idleNs, benchNowNs() - start);

        server->holdLookups();
        auto held = std::make_unique<CGPIInputBool>();
        held->setName(QStringLiteral("bench.teardown.0"));
        if (!server->waitForHeldLookup())
            report.fail(QStringLiteral("the lookup was not held"));
        start = benchNowNs();
        held.reset();
        heldNs = std::max(heldNs, benchNowNs() - start);
        server->releaseLookups();
        GpiPool::pool()->waitForDone();
    }
    report.add({QStringLiteral("teardown: destroying an object whose lookup hangs, longest"),
                double(heldNs) / 1e6,
                QStringLiteral("ms"),
                QStringLiteral("destroying an idle object"),
                double(idleNs) / 1e6,
                BenchReport::value(BenchReport::Op::AtMost, 1.0),
                {}});

    // Many objects named at once, destroyed while their lookups are pending.
    server->setLookupDelay(kPendingLookupMs);
    std::vector<std::unique_ptr<CGPIInputBool>> inputs;
    for (int i = 0; i < batch; ++i) {
        inputs.push_back(std::make_unique<CGPIInputBool>());
        inputs.back()->setName(QStringLiteral("bench.teardown.%1").arg(i));
    }
    const long long start = benchNowNs();
    inputs.clear();
    const double destroyMs = double(benchNowNs() - start) / 1e6;
    GpiPool::pool()->waitForDone();
    if (server->liveGpiObjects() != 0)
        report.fail(QStringLiteral("GPI objects outlived the work that made them"));
    report.add({QStringLiteral("teardown: %1 objects destroyed with lookups pending").arg(batch),
                destroyMs,
                QStringLiteral("ms"),
                QStringLiteral("one pending lookup"),
                double(kPendingLookupMs),
                BenchReport::ratio(BenchReport::Op::AtMost, 1.0),
                {}});
    server.reset();

    // A process whose lookup never returns, from start to exit.
    QProcess child;
    QProcessEnvironment environment = environmentWithoutLeakCheck();
    child.setProcessEnvironment(environment);
    const long long spawned = benchNowNs();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hung-child")});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        report.fail(QStringLiteral("the process with a hung lookup did not exit cleanly"));
    const double exitMs = double(benchNowNs() - spawned) / 1e6;
    report.add({QStringLiteral("teardown: a process with a hung lookup, start to exit"),
                exitMs,
                QStringLiteral("ms"),
                QStringLiteral("the grace period at exit"),
                double(GpiPool::kExitGraceMs),
                BenchReport::value(BenchReport::Op::AtMost, GpiPool::kExitGraceMs + 1000.0),
                {}});

    // Processes that end while lookups run or wait, half of them slow.
    const int exits = options.count(100, 4);
    const ExitRuns slowRuns = runExitChildren(true, exits / 2);
    const ExitRuns queuedRuns = runExitChildren(false, exits - exits / 2);
    report.add({QStringLiteral("teardown: processes ending with slow or queued lookups, crashed"),
                double(slowRuns.crashes + queuedRuns.crashes),
                QStringLiteral("runs"),
                QStringLiteral("runs"),
                double(slowRuns.runs + queuedRuns.runs),
                BenchReport::value(BenchReport::Op::Equal, 0.0),
                {}});
    report.add({QStringLiteral("teardown: ending with a 1.5 s lookup and a 0.5 s exit handler, "
                               "longest after main returns"),
                slowRuns.longestMs,
                QStringLiteral("ms"),
                QStringLiteral("the grace period at exit and the handler"),
                double(GpiPool::kExitGraceMs + kExitHandlerMs),
                BenchReport::value(BenchReport::Op::AtMost,
                                   GpiPool::kExitGraceMs + kExitHandlerMs + 1000.0),
                {}});
    report.add({QStringLiteral("teardown: ending with 200 lookups of 5 ms queued, longest after "
                               "main returns"),
                queuedRuns.longestMs,
                QStringLiteral("ms"),
                QStringLiteral("the grace period at exit"),
                double(GpiPool::kExitGraceMs),
                BenchReport::value(BenchReport::Op::AtMost, GpiPool::kExitGraceMs + 1000.0),
                {}});
    return report.finish(options.out());
}
