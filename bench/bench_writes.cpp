// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Writes QML makes while a rename's lookup runs, of every output type and
// kind: how many reach the GPI the rename ends with, and how many the GPI it
// leaves.
#include "benchoptions.h"
#include "benchreport.h"

#include "core/gpipool.h"
#include "fakegpiserver.h"
#include "outputs/outputbool.h"
#include "outputs/outputhandle.h"
#include "outputs/outputtext.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Renames one output object back and forth between two GPIs of a fake server and writes to it
// right after each rename. Each round sets the new name, writes before the event loop runs again,
// waits for initComplete, and then asks the server which of the two GPIs took the write. The table
// of kinds supplies the object, the write and the check, so main runs the same loop for each kind.
// Two counts leave that loop and become the figures of the report.
constexpr int kLookupMs = 2;

// One row per way of writing; rows may share a type. `name` also forms the names of the two GPIs,
// so it must be unique, and `method` must be the name under which the server counts the call,
// since main compares callCount() for it.
struct Kind
{
    const char *name;
    GpiType type;
    const char *method; // the call that writes
    std::function<CGPIBase *()> make;
    // Writes the value of round `round` into the object.
    std::function<void(QObject &, int round)> write;
    // Whether the GPI `gpi` shows that value.
    std::function<bool(const FakeGpiServer &, const QString &gpi, int round)> shows;
};

// Round 12 gives R12 and six spaces. The check compares the whole padded line, so the write and
// the check must both use this function.
QString line(int round)
{
    return QStringLiteral("R%1").arg(round).leftJustified(9, QLatin1Char(' '));
}

const Kind kKinds[] = {
    {"state", GPIT_OutputBool, "SetState", [] { return new CGPIOutputBool; },
     [](QObject &object, int round) { object.setProperty("state", round + 2); },
     [](const FakeGpiServer &server, const QString &gpi, int round) {
         // Round 0 writes 2, so no round writes 0 or 1. The same GPI was last reached two rounds
         // earlier with a value 2 lower, so a lost write cannot pass on the old value.
         return server.outputState(gpi) == round + 2;
     }},
    {"pulse", GPIT_OutputBool, "Pulse", [] { return new CGPIOutputBool; },
     [](QObject &object, int) {
         // A pulse carries no round number, so its check counts pulses: round 0 is the first to
         // reach B and round 1 the first to reach A, both expecting 1, and round 2 expects 2 on B.
         QMetaObject::invokeMethod(&object, "pulseState", Q_ARG(int, 60000));
     },
     [](const FakeGpiServer &server, const QString &gpi, int round) {
         // Each GPI is left and reached every other round.
         return server.pulses(gpi).size() == round / 2 + 1;
     }},
    {"value", GPIT_OutputHandle, "SetValue", [] { return new CGPIOutputHandle; },
     [](QObject &object, int round) { object.setProperty("value", float(round % 10 + 1) / 20); },
     [](const FakeGpiServer &server, const QString &gpi, int round) {
         // Repeats the float expression of the write, because the cast truncates and another way
         // of computing it could land one lower. Round 0 gives 0.05 and 5, round 9 gives 0.5 and
         // 50, and round 10 starts again at 5.
         return server.handleValue(gpi) == static_cast<int>(100.0f * (float(round % 10 + 1) / 20));
     }},
    {"text", GPIT_OutputText, "WriteText", [] { return new CGPIOutputText; },
     [](QObject &object, int round) {
         const QString blank(9, QLatin1Char(' '));
         object.setProperty("text", line(round) + "\n" + blank + "\n" + blank + "\n");
     },
     [](const FakeGpiServer &server, const QString &gpi, int round) {
         // Only the first of the three lines written carries the round, so it alone is compared.
         return server.display(gpi).value(0) == line(round);
     }},
    {"line", GPIT_OutputText, "WriteText", [] { return new CGPIOutputText; },
     [](QObject &object, int round) {
         QMetaObject::invokeMethod(&object, "qSetOutputText", Q_ARG(int, 0), Q_ARG(int, 0),
                                   Q_ARG(QString, QStringLiteral("L%1").arg(round)));
     },
     [](const FakeGpiServer &server, const QString &gpi, int round) {
         // The text is written without padding, so only its start is checked. What the GPI showed
         // before has a lower number, so it cannot match by accident: L8 does not start with L10.
         return server.display(gpi).value(0).startsWith(QStringLiteral("L%1").arg(round));
     }},
};

// Until the next creation of the object completes; false after 10 s.
bool waitForCompletion(CGPIBase &object)
{
    QEventLoop loop;
    bool completed = false;
    // Call this before the event loop runs again after setName(): a signal emitted before this
    // connection is missed, and the wait then lasts the full ten seconds. The loop as context ends
    // the connection on return, so a late signal cannot touch the local flag.
    QObject::connect(&object, &CGPIBase::initComplete, &loop, [&] {
        completed = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return completed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
    BenchReport report(QStringLiteral("writes"), options.smoke());
    // Even the four rounds of a smoke run reach each GPI twice.
    const int rounds = options.count(200, 4);

    FakeGpiServer server;
    server.setLookupDelay(kLookupMs);
    int written = 0;
    int reached = 0;
    int onLeft = 0;
    for (const Kind &kind : kKinds) {
        const QString gpis[] = {QStringLiteral("%1.A").arg(QLatin1String(kind.name)),
                                QStringLiteral("%1.B").arg(QLatin1String(kind.name))};
        for (const QString &name : gpis) {
            FakeGpi gpi;
            gpi.name = name;
            gpi.type = kind.type;
            gpi.textLines = 2;
            gpi.textChars = 8;
            server.addGpi(gpi);
        }
        std::unique_ptr<CGPIBase> object(kind.make());
        object->setName(gpis[0]);
        // The object must have settled on A first, or round 0 would not be a rename away from a
        // working GPI.
        if (!waitForCompletion(*object))
            report.fail(QStringLiteral("the first lookup of %1 did not complete").arg(kind.name));
        // A failure in one kind also skips the rounds of the kinds after it.
        for (int round = 0; round < rounds && !report.failed(); ++round) {
            const QString &left = gpis[round % 2];
            const QString &next = gpis[(round + 1) % 2];
            const QString method = QLatin1String(kind.method);
            // Taken before the rename, so that calls from earlier rounds on this GPI are not
            // counted again.
            const int callsOnLeft = server.callCount(method, left);
            object->setName(next);
            kind.write(*object, round);
            // Counted before the wait, so a round that times out still lowers the ratio.
            ++written;
            if (!waitForCompletion(*object)) {
                report.fail(QStringLiteral("a rename of %1 did not complete").arg(kind.name));
                break;
            }
            reached += kind.shows(server, next, round) ? 1 : 0;
            onLeft += server.callCount(method, left) != callsOnLeft ? 1 : 0;
        }
    }
    // The server is a local of main, so work left in the pool has to end while it still exists.
    GpiPool::pool()->waitForDone();

    report.add({QStringLiteral("writes during a rename, reaching the GPI it ends with"),
                double(reached),
                QStringLiteral("writes"),
                QStringLiteral("writes made"),
                double(written),
                BenchReport::ratio(BenchReport::Op::Equal, 1.0),
                {}});
    report.add({QStringLiteral("writes during a rename, reaching the GPI it leaves"),
                double(onLeft),
                QStringLiteral("writes"),
                QStringLiteral("writes made"),
                double(written),
                BenchReport::value(BenchReport::Op::Equal, 0.0),
                {}});
    return report.finish(options.out());
}
