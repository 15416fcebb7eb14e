// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Text output: what random edits of 1-5 characters send to a 4x40 display
// against what changed and against rewriting whole lines, and how the time of
// one setText grows with the display (Google Benchmark).
#include "benchoptions.h"
#include "benchreport.h"
#include "countdown.h"

#include "fakegpiserver.h"
#include "outputs/outputtext.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMap>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// name() is part of both the benchmark's name and the GPI's name, so main, the server and the
// reporter all find a size by the same text.
struct Size
{
    int lines;
    int chars;
    QString name() const { return QStringLiteral("%1x%2").arg(lines).arg(chars); }
    QString gpi() const { return QStringLiteral("bench.text.") + name(); }
    // What the plug-in holds and compares: countLines + 1 lines of
    // countChars + 1 bytes.
    double bytes() const { return double(lines + 1) * double(chars + 1); }
};

// Kept from small to large, as main compares each size with the one before. bytes() gives 5 * 41 =
// 205, 17 * 81 = 1377 and 65 * 257 = 16705. The traffic is measured on the first entry.
const Size kSizes[] = {{4, 40}, {16, 80}, {64, 256}};

// Turns the asynchronous set-up into a blocking one. Returns null when initComplete does not come
// in time or the line count is not the one the server was given, so callers must test the result.
std::unique_ptr<CGPIOutputText> connectDisplay(const Size &size)
{
    auto display = std::make_unique<CGPIOutputText>();
    Countdown created(1);
    QObject::connect(display.get(), &CGPIBase::initComplete, [&] { created.tick(); });
    display->setName(size.gpi());
    if (!created.wait() || display->countLines() != size.lines)
        return nullptr;
    return display;
}

// Every line ends in a newline, the last one included.
QString join(const std::vector<std::string> &lines)
{
    QString text;
    for (const std::string &line : lines)
        text += QString::fromStdString(line) + QLatin1Char('\n');
    return text;
}

// A random edit: 1-5 printable characters somewhere in a line that is sent.
struct Edit
{
    int line;
    int pos;
    std::string bytes;
};

// The last position still leaves room for the whole edit: with 40 chars and a length of 5, pos is
// 0 to 36, and 36 covers bytes 36 to 40 of a 41-byte line. The spare last line is never chosen.
Edit randomEdit(std::mt19937 &random, const Size &size)
{
    const int length = std::uniform_int_distribution<int>(1, 5)(random);
    Edit edit{std::uniform_int_distribution<int>(0, size.lines - 1)(random),
              std::uniform_int_distribution<int>(0, size.chars + 1 - length)(random),
              std::string()};
    // Leaves out space and newline. A newline would split a line of the joined text, and a space
    // would change nothing on a blank cell. All are ASCII, so characters and bytes count the same.
    std::uniform_int_distribution<int> printable(0x21, 0x7e);
    for (int i = 0; i < length; ++i)
        edit.bytes.push_back(char(printable(random)));
    return edit;
}

// `calls` and `sent` come from the server's log; `changed`, `runs` and `wholeLines` are worked out
// from a local model. The report sets one group against the other.
struct Traffic
{
    int writes = 0;
    double calls = 0;
    double sent = 0;
    double changed = 0;
    double runs = 0;
    double wholeLines = 0;
    bool displayMatches = true;
};

// Half the edits through `text`, half through qSetOutputText, as QML makes them.
Traffic measureTraffic(FakeGpiServer &server, int edits)
{
    const Size size = kSizes[0];
    Traffic traffic;
    auto display = connectDisplay(size);
    if (!display) {
        // main turns this into a failure, so a display that never connected is not taken for one
        // without traffic.
        traffic.displayMatches = false;
        return traffic;
    }
    // What the display should hold, one spare line and one spare byte per line included. The
    // counts take the display to start as blanks.
    std::vector<std::string> model(size_t(size.lines + 1),
                                   std::string(size_t(size.chars + 1), ' '));
    server.clearCalls();
    // A fixed seed, so that every run makes the same edits.
    std::mt19937 random(11);
    for (int i = 0; i < edits; ++i) {
        const Edit edit = randomEdit(random, size);
        std::string &line = model[size_t(edit.line)];
        bool inRun = false;
        // Compares with the line before it is replaced below. A run is a stretch of adjacent
        // changed bytes: writing "aXYdZ" over "abcde" changes 3 bytes in 2 runs, XY and Z.
        for (size_t k = 0; k < edit.bytes.size(); ++k) {
            const bool differs = line[size_t(edit.pos) + k] != edit.bytes[k];
            traffic.changed += differs ? 1 : 0;
            traffic.runs += differs && !inRun ? 1 : 0;
            inRun = differs;
        }
        const std::string before = line;
        line.replace(size_t(edit.pos), edit.bytes.size(), edit.bytes);
        // A rewrite costs the full line, 41 bytes at 4x40, however few bytes changed, and nothing
        // if the edit left the line as it was.
        traffic.wholeLines += line != before ? double(line.size()) : 0.0;
        // Both ways start from the same model, already edited. If one left the display's text
        // different from it, the next setText would send the difference and upset the byte count.
        if (i % 2 == 0)
            display->setText(join(model));
        else
            display->qSetOutputText(edit.line, edit.pos, QString::fromStdString(edit.bytes));
        ++traffic.writes;
    }
    for (const FakeGpiCall &call : server.calls(QStringLiteral("WriteText"))) {
        ++traffic.calls;
        traffic.sent += call.args.value(2).toString().size();
    }
    const QStringList shown = server.display(size.gpi());
    // Checks only the lines that are sent. value() gives an empty string past the end of the list,
    // so a missing line counts as a mismatch.
    for (int i = 0; i < size.lines; ++i)
        traffic.displayMatches =
            traffic.displayMatches && shown.value(i) == QString::fromStdString(model[size_t(i)]);
    return traffic;
}

// Time of one setText that changes 1-5 characters, alternating between a base
// text and one of its edited copies.
void setTextBenchmark(benchmark::State &state, FakeGpiServer *server, Size size)
{
    // Google Benchmark may call this function several times while it settles the iteration count;
    // the set-up is repeated each time, outside the timed loop.
    auto display = connectDisplay(size);
    if (!display) {
        state.SkipWithError("the display did not connect");
        return;
    }
    std::mt19937 random(13);
    std::vector<std::string> lines(size_t(size.lines + 1),
                                   std::string(size_t(size.chars + 1), ' '));
    // The number of edits follows the area, 40 for 4x40 and 4096 for 64x256, so that each size is
    // filled to a similar degree.
    for (int i = 0; i < size.lines * size.chars / 4; ++i) {
        const Edit edit = randomEdit(random, size);
        lines[size_t(edit.line)].replace(size_t(edit.pos), edit.bytes.size(), edit.bytes);
    }
    const QString base = join(lines);
    std::vector<QString> edited;
    // Each copy is one edit away from the base, so a step to a copy or back changes at most 5
    // bytes; going from copy to copy could change 10.
    for (int i = 0; i < 32; ++i) {
        std::vector<std::string> copy = lines;
        const Edit edit = randomEdit(random, size);
        copy[size_t(edit.line)].replace(size_t(edit.pos), edit.bytes.size(), edit.bytes);
        edited.push_back(join(copy));
    }
    // Puts the base on the display first, or the first timed call would have to write the whole
    // text.
    display->setText(base);
    server->clearCalls();
    size_t i = 0;
    for (auto _ : state) {
        // Odd i shows the base, even i the next copy: 0 gives copy 0, 1 the base, 2 copy 1, and 64
        // copy 0 again.
        display->setText((i & 1) ? base : edited[(i >> 1) % edited.size()]);
        // Only every 4096 calls, as pausing and resuming the timer has a cost of its own.
        if ((++i & 4095) == 0) {
            // The fake server logs every call; keep the log from growing.
            state.PauseTiming();
            server->clearCalls();
            state.ResumeTiming();
        }
    }
    state.counters["display_bytes"] = size.bytes();
}

// Keeps Google Benchmark's results for the report.
class CaptureReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Leaves out failed runs and the aggregates of repetitions. A benchmark that was
            // skipped thus has no entry, which main reports as not measured.
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            // GetAdjustedRealTime() is the time per iteration in the run's own unit; this factor
            // brings it to microseconds, so 2 ms become 2000.
            const double toUs = run.time_unit == benchmark::kNanosecond    ? 1e-3
                                : run.time_unit == benchmark::kMicrosecond ? 1.0
                                : run.time_unit == benchmark::kMillisecond ? 1e3
                                                                           : 1e6;
            // function_name is the registered name without any suffix, the key main looks up. With
            // repetitions the last run stays.
            timesUs[QString::fromStdString(run.run_name.function_name)] =
                run.GetAdjustedRealTime() * toUs;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    QMap<QString, double> timesUs;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
    BenchReport report(QStringLiteral("text"), options.smoke());

    // Google Benchmark gets the arguments that are not ours.
    std::vector<char *> args{argv[0]};
    // A writable array, because Initialize takes char pointers that are not const.
    static char smokeTime[] = "--benchmark_min_time=0.001";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            continue;
        // An option with a value is dropped together with the value; the bound on i keeps the skip
        // inside argv.
        if ((std::strcmp(argv[i], "--out") == 0 || std::strcmp(argv[i], "--histogram") == 0) &&
            i + 1 < argc) {
            ++i;
            continue;
        }
        args.push_back(argv[i]);
    }
    if (options.smoke())
        args.push_back(smokeTime);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());

    FakeGpiServer server;
    for (const Size &size : kSizes) {
        FakeGpi gpi;
        gpi.name = size.gpi();
        gpi.type = GPIT_OutputText;
        gpi.textLines = size.lines;
        gpi.textChars = size.chars;
        server.addGpi(gpi);
    }

    const Traffic traffic = measureTraffic(server, options.count(10000, 200));
    if (!traffic.displayMatches)
        report.fail(QStringLiteral("the display does not show what was written"));
    const double writes = traffic.writes;
    const QString display = kSizes[0].name();
    const QJsonObject details{{QStringLiteral("writes"), writes},
                              {QStringLiteral("writeTextCalls"), traffic.calls},
                              {QStringLiteral("bytesSent"), traffic.sent},
                              {QStringLiteral("bytesChanged"), traffic.changed}};
    // Equality is asked for: each byte sent must be one that changed, so neither unchanged
    // neighbours nor repeated text may go out.
    report.add({QStringLiteral("text %1: bytes sent per write").arg(display), traffic.sent / writes,
                QStringLiteral("B"), QStringLiteral("bytes changed"), traffic.changed / writes,
                BenchReport::ratio(BenchReport::Op::Equal, 1.0), details});
    // One WriteText for each run of changed bytes, neither split nor merged.
    report.add({QStringLiteral("text %1: WriteText calls per write").arg(display),
                traffic.calls / writes,
                QString(),
                QStringLiteral("changed runs"),
                traffic.runs / writes,
                BenchReport::ratio(BenchReport::Op::Equal, 1.0),
                {}});
    report.add({QStringLiteral("text %1: bytes sent per write, vs whole lines").arg(display),
                traffic.sent / writes,
                QStringLiteral("B"),
                QStringLiteral("whole-line rewrite"),
                traffic.wholeLines / writes,
                BenchReport::none(),
                {}});

    for (const Size &size : kSizes) {
        // `size` is passed by value and the server by address, so the server must outlive
        // RunSpecifiedBenchmarks below.
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("setText/") + size.name()),
                                     setTextBenchmark, &server, size)
            ->Unit(benchmark::kMicrosecond);
    }
    CaptureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    double previousUs = NAN;
    const Size *previous = nullptr;
    for (const Size &size : kSizes) {
        // NAN stands for a missing result and carries through to the growth figures that use it.
        const double us = reporter.timesUs.value(QStringLiteral("setText/") + size.name(), NAN);
        if (!std::isfinite(us))
            report.fail(QStringLiteral("setText on %1 was not measured").arg(size.name()));
        report.add({QStringLiteral("text: time per setText, %1").arg(size.name()),
                    us,
                    QStringLiteral("us"),
                    QString(),
                    NAN,
                    BenchReport::none(),
                    {{QStringLiteral("displayBytes"), size.bytes()},
                     {QStringLiteral("nsPerDisplayByte"), us * 1000.0 / size.bytes()}}});
        if (previous) {
            // Time may grow at most 1.25 times as much as the display: from 4x40 to 16x80 the
            // bytes grow 1377 / 205 = 6.7 times, so the time may grow about 8.4 times.
            report.add({QStringLiteral("text: setText time growth, %1 to %2")
                            .arg(previous->name(), size.name()),
                        us / previousUs,
                        QStringLiteral("x"),
                        QStringLiteral("display size growth"),
                        size.bytes() / previous->bytes(),
                        BenchReport::ratio(BenchReport::Op::AtMost, 1.25),
                        {}});
        }
        previous = &size;
        previousUs = us;
    }
    return report.finish(options.out());
}
