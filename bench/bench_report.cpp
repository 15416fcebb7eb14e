// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Joins the figures that the benchmarks wrote into one table (Markdown, so that
// it reads in a terminal and in bench/README.md) and one JSON file.
//
//   gpibench_report [--json OUT] [--load-before "1.0 0.5 0.2"] [--compare OLD.json]
//                   RESULT.json...
//   gpibench_report --table JOINED.json
//
// --table prints the table of a joined run again, with the run's own summary:
// bench/update-readme makes bench/README.md's tables with it.
//
// With --compare, the ratios (or, for a figure without a reference, the values)
// of a bench.json saved from an earlier run stand beside the new ones, so that
// a change can be judged against the last landed one.
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>
#include <QThread>

#include <cmath>
#include <cstdio>

namespace {

// Chooses the decimals by magnitude, so that a number of 1 or more shows at least four significant
// digits: 1234.5 has none, 123.45 has one, 12.345 has two and 1.2345 has three. The size is judged
// before rounding, so 999.96 still gets one decimal and reads 1000.0.
QString format(double x)
{
    // The callers read absent or non-numeric JSON fields as NaN, which ends up here as a readable
    // cell instead of "nan".
    if (!std::isfinite(x))
        return QStringLiteral("n/a");
    // Zero would otherwise fall into the smallest class and print as 0.000000.
    if (x == 0.0)
        return QStringLiteral("0");
    const double a = std::fabs(x);
    const int decimals = a >= 1000   ? 0
                         : a >= 100  ? 1
                         : a >= 10   ? 2
                         : a >= 1    ? 3
                         : a >= 0.01 ? 4
                                     : 6;
    return QString::number(x, 'f', decimals);
}

// Returns an empty string where /proc/loadavg can't be opened, as on systems without procfs.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Keeps the three averages and drops the task counts and last process id behind them: "0.52
    // 0.58 0.59 1/389 1234" becomes "0.52 0.58 0.59".
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// The figures of an earlier joined run by benchmark and name: their ratio, or
// their value where they have no reference.
QHash<QString, double> loadEarlier(const QString &path, QString *problem)
{
    QHash<QString, double> earlier;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = path + QStringLiteral(": cannot be read");
        return earlier;
    }
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    for (const QJsonValue &v : root.value(QStringLiteral("figures")).toArray()) {
        const QJsonObject f = v.toObject();
        // The presence of the key decides, not whether it holds a number: an unusable ratio must
        // not be replaced by the value, which is a different quantity. main() chooses in the same
        // way for the new figure, so like is compared with like.
        const QJsonValue x = f.value(f.contains(QStringLiteral("ratio")) ? QStringLiteral("ratio")
                                                                         : QStringLiteral("value"));
        // A figure without a usable number is still entered, as NaN, so that main() can tell it
        // from one that the earlier run did not have. If a key occurs twice, the later figure
        // replaces the earlier one.
        earlier.insert(f.value(QStringLiteral("benchmark")).toString() + QLatin1Char('/') +
                           f.value(QStringLiteral("figure")).toString(),
                       x.isDouble() ? x.toDouble() : NAN);
    }
    return earlier;
}

// One figure's row, without the comparison columns.
QString row(const QJsonObject &f, bool *hasTarget, bool *met)
{
    const QString unit = f.value(QStringLiteral("unit")).toString();
    QString value = format(f.value(QStringLiteral("value")).toDouble(NAN));
    if (!unit.isEmpty())
        value += QLatin1Char(' ') + unit;
    QString reference = QStringLiteral("—");
    QString ratio = QStringLiteral("—");
    // Without a reference there is nothing to divide by, so the ratio column keeps its dash too.
    if (f.contains(QStringLiteral("reference"))) {
        reference = format(f.value(QStringLiteral("referenceValue")).toDouble(NAN)) +
                    QStringLiteral(" (") + f.value(QStringLiteral("reference")).toString() +
                    QLatin1Char(')');
        ratio = format(f.value(QStringLiteral("ratio")).toDouble(NAN));
    }
    QString target = QStringLiteral("—");
    QString verdict = QStringLiteral("—");
    *hasTarget = f.contains(QStringLiteral("met"));
    *met = f.value(QStringLiteral("met")).toBool();
    // The presence of "met" marks a figure as having a target. Without it *met is false as well,
    // so callers must look at *hasTarget before counting a miss.
    if (*hasTarget) {
        target = f.value(QStringLiteral("target")).toString();
        verdict = *met ? QStringLiteral("yes") : QStringLiteral("**no**");
    }
    // The six strings go into one arg() call, which replaces all the places in a single pass; with
    // chained calls, a "%2" inside a figure's name would be taken for a place to fill. The row
    // ends with its bar, so main() can append more cells directly.
    return QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |")
        .arg(f.value(QStringLiteral("figure")).toString(), value, reference, ratio, target,
             verdict);
}

void printSummary(int met, int targets, int cores, const QString &before, const QString &after,
                  bool smoke)
{
    // The leading newline leaves a blank line, which ends the Markdown table above.
    std::printf("\n%d of %d targets met; %d cores; load average %s before, %s after%s\n", met,
                targets, cores, qPrintable(before.isEmpty() ? QStringLiteral("?") : before),
                qPrintable(after), smoke ? " (smoke run: counts too small to judge)" : "");
}

int printTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    std::printf("| Figure | Value | Reference (same run) | Ratio | Target | Met |\n");
    std::printf("|---|---:|---:|---:|---|---|\n");
    // row() insists on both flags, but they are dropped here because the totals are already stored
    // in the joined file.
    for (const QJsonValue &v : root.value(QStringLiteral("figures")).toArray()) {
        bool hasTarget = false;
        bool met = false;
        std::printf("%s\n", qPrintable(row(v.toObject(), &hasTarget, &met)));
    }
    // Cores and loads come from the file too, so the summary describes the machine and moment of
    // the recorded run, not of this one.
    printSummary(root.value(QStringLiteral("targetsMet")).toInt(),
                 root.value(QStringLiteral("targets")).toInt(),
                 root.value(QStringLiteral("cores")).toInt(),
                 root.value(QStringLiteral("loadBefore")).toString(),
                 root.value(QStringLiteral("loadAfter")).toString(),
                 root.value(QStringLiteral("smoke")).toBool());
    return 0;
}

} // namespace

// Rows are printed as the inputs are read, while problems are collected and listed after the
// summary. A problem doesn't stop the joining, but makes the exit status 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString jsonOut;
    QString loadBefore;
    QString comparePath;
    QStringList inputs;
    if (args.size() == 2 && args[0] == QLatin1String("--table"))
        return printTable(args[1]);
    // An option standing last, without its value, fails the size check and is taken for an input
    // path.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--json") && i + 1 < args.size())
            jsonOut = args[++i];
        else if (args[i] == QLatin1String("--load-before") && i + 1 < args.size())
            loadBefore = args[++i];
        else if (args[i] == QLatin1String("--compare") && i + 1 < args.size())
            comparePath = args[++i];
        else
            inputs.append(args[i]);
    }

    QJsonArray all;
    QStringList problems;
    int missed = 0;
    int targets = 0;
    bool smoke = false;
    QHash<QString, double> earlier;
    if (!comparePath.isEmpty()) {
        QString problem;
        earlier = loadEarlier(comparePath, &problem);
        if (!problem.isEmpty())
            problems.append(problem);
    }
    // Depends on the option, not on what was loaded: if the earlier file can't be read, the two
    // extra columns remain and their figures read "new".
    const bool comparing = !comparePath.isEmpty();
    std::printf("| Figure | Value | Reference (same run) | Ratio | Target | Met |%s\n",
                comparing ? " Earlier | New / earlier |" : "");
    std::printf("|---|---:|---:|---:|---|---|%s\n", comparing ? "---:|---:|" : "");
    for (const QString &path : qAsConst(inputs)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            problems.append(path + QStringLiteral(": missing (the benchmark did not finish)"));
            continue;
        }
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        const QString benchmark = root.value(QStringLiteral("benchmark")).toString();
        // One smoke result is enough to mark the whole joined run.
        smoke = smoke || root.value(QStringLiteral("smoke")).toBool();
        for (const QJsonValue &p : root.value(QStringLiteral("problems")).toArray())
            problems.append(benchmark + QStringLiteral(": ") + p.toString());
        for (const QJsonValue &v : root.value(QStringLiteral("figures")).toArray()) {
            QJsonObject f = v.toObject();
            // The figures of all inputs end up in one flat array, so each must carry its
            // benchmark's name; loadEarlier() builds its keys from it when this output is compared
            // later.
            f[QStringLiteral("benchmark")] = benchmark;
            all.append(f);
            bool hasTarget = false;
            bool met = false;
            const QString line = row(f, &hasTarget, &met);
            targets += hasTarget ? 1 : 0;
            missed += hasTarget && !met ? 1 : 0;
            QString comparison;
            if (comparing) {
                // Must be composed exactly as in loadEarlier(), or figures would not be found.
                const QString key =
                    benchmark + QLatin1Char('/') + f.value(QStringLiteral("figure")).toString();
                const double now =
                    f.value(f.contains(QStringLiteral("ratio")) ? QStringLiteral("ratio")
                                                                : QStringLiteral("value"))
                        .toDouble(NAN);
                const double then = earlier.value(key, NAN);
                // With 1.25 earlier and 1.1 now, the cells read 1.250 and 0.8800. An absent key
                // gives "new" and, through NaN, "n/a"; an earlier zero skips the division.
                comparison = QStringLiteral(" %1 | %2 |")
                                 .arg(earlier.contains(key) ? format(then) : QStringLiteral("new"),
                                      then != 0.0 ? format(now / then) : QStringLiteral("n/a"));
            }
            std::printf("%s%s\n", qPrintable(line), qPrintable(comparison));
        }
    }
    const QString loadAfter = loadAverage();
    // With 12 targets and 2 missed, this prints "10 of 12 targets met".
    printSummary(targets - missed, targets, QThread::idealThreadCount(), loadBefore, loadAfter,
                 smoke);
    for (const QString &p : qAsConst(problems))
        std::printf("problem: %s\n", qPrintable(p));

    if (!jsonOut.isEmpty()) {
        // printTable() and loadEarlier() read these keys back, so a renamed key must change there
        // as well.
        QJsonObject root{{QStringLiteral("cores"), QThread::idealThreadCount()},
                         {QStringLiteral("loadBefore"), loadBefore},
                         {QStringLiteral("loadAfter"), loadAfter},
                         {QStringLiteral("smoke"), smoke},
                         {QStringLiteral("targets"), targets},
                         {QStringLiteral("targetsMet"), targets - missed},
                         {QStringLiteral("figures"), all},
                         {QStringLiteral("problems"), QJsonArray::fromStringList(problems)}};
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
        // failed write leaves an existing file as it was.
        QSaveFile out(jsonOut);
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(root).toJson()) < 0 ||
            !out.commit()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(jsonOut));
            return 1;
        }
    }
    // Missed targets are not problems: they show in the table and the summary, but leave the
    // status at 0.
    return problems.isEmpty() ? 0 : 1;
}
