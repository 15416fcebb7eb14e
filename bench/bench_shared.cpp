// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Inputs sharing one GPI: 1, 2 and 10 GPIInputBools on one key, 10,000
// changes in bursts the counters can replay. Every input must end equal to
// the server, with as many signals per change as a single input gets.
#include "benchoptions.h"
#include "benchreport.h"
#include "countdown.h"

#include "fakegpiserver.h"
#include "inputs/inputbool.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <memory>
#include <vector>

namespace {

constexpr int kBurst = 5; // within the ten transitions a reaction replays

struct Result
{
    double signalsPerChange = 0.0; // the fewest of any input
    int equal = 0;                 // inputs that end equal to the server
    bool completed = true;
};

Result run(FakeGpiServer &server, int inputs, int changes)
{
    const QString name = QStringLiteral("bench.shared.%1").arg(inputs);
    server.addGpi(name, GPIT_InputBool);
    std::vector<std::unique_ptr<CGPIInputBool>> objects;
    std::vector<int> emitted(size_t(inputs), 0);
    Countdown done(inputs);
    for (int i = 0; i < inputs; ++i) {
        objects.push_back(std::make_unique<CGPIInputBool>());
        QObject::connect(objects.back().get(), &CGPIBase::initComplete, [&] { done.tick(); });
        objects.back()->setName(name);
    }
    Result result;
    result.completed = done.wait(10000);
    // Each burst waits until every input has seen all its changes.
    Countdown seen(0);
    for (int i = 0; i < inputs; ++i)
        QObject::connect(objects[size_t(i)].get(), &CGPIInputBool::stateChanged, [&, i] {
            ++emitted[size_t(i)];
            seen.tick();
        });
    for (int made = 0; made < changes && result.completed;) {
        const int burst = qMin(kBurst, changes - made);
        seen.reset(burst * inputs);
        for (int i = 0; i < burst; ++i)
            server.toggle(name);
        made += burst;
        result.completed = seen.wait(10000);
    }
    QCoreApplication::processEvents();
    const int state = server.gpi(name).state;
    result.signalsPerChange = 1e9;
    for (size_t i = 0; i < objects.size(); ++i) {
        result.signalsPerChange = std::min(result.signalsPerChange, double(emitted[i]) / changes);
        result.equal += objects[i]->state() == state ? 1 : 0;
    }
    return result;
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
    return report.finish(options.out());
}
