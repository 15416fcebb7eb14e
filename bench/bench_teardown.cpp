// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Destruction and exit while the server hangs: one object whose lookup is
// held, 1,000 objects with 100 ms lookups pending, and a process whose lookup
// never returns.
#include "benchoptions.h"
#include "benchreport.h"
#include "latencyprobe.h"

#include "core/gpipool.h"
#include "fakegpiserver.h"
#include "inputs/inputbool.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QThreadPool>

#include <memory>
#include <vector>

namespace {

constexpr int kPendingLookupMs = 100;

// The child process: its lookup is held for ever, and it returns from main.
int runHungChild()
{
    auto *server = new FakeGpiServer; // never destroyed: that would release it
    server->addGpi(QStringLiteral("Stuck"), GPIT_InputBool);
    server->holdLookups();
    CGPIInputBool input;
    input.setName(QStringLiteral("Stuck"));
    return server->waitForHeldLookup() ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":detect_leaks=0"));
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
    return report.finish(options.out());
}
