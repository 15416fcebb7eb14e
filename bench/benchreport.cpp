// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "benchreport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

// Collects figures and problems while a benchmark runs, and turns the figures into output only in
// finish(). For each figure toJson() derives the ratio, picks the number that the target
// constrains and judges it. finish() then prints the ratio and the verdict from that same JSON
// object, so the console and the file agree. A missing number travels as NaN, which becomes null
// in the JSON and fails any target set on it.
const char *opText(BenchReport::Op op)
{
    switch (op) {
    case BenchReport::Op::AtMost:
        return "<=";
    case BenchReport::Op::Below:
        return "<";
    case BenchReport::Op::AtLeast:
        return ">=";
    case BenchReport::Op::Equal:
        return "=";
    }
    return "?";
}

bool holds(double x, BenchReport::Op op, double limit)
{
    // Refuses infinity as well as NaN; an infinite value would otherwise pass AtLeast.
    if (!std::isfinite(x))
        return false;
    switch (op) {
    case BenchReport::Op::AtMost:
        return x <= limit;
    case BenchReport::Op::Below:
        return x < limit;
    case BenchReport::Op::AtLeast:
        return x >= limit;
    // The tolerance is 1e-9 for limits up to 1 and grows with larger ones, to 1e-6 at 1000.
    // Against a limit of 0, a single count of 1 fails.
    case BenchReport::Op::Equal:
        // Ratios of counts: equal up to rounding of the division.
        return std::fabs(x - limit) <= 1e-9 * std::max(1.0, std::fabs(limit));
    }
    return false;
}

// JSON has no NaN or infinity; null keeps the key in place and shows that the number is missing.
QJsonValue number(double x)
{
    return std::isfinite(x) ? QJsonValue(x) : QJsonValue();
}

} // namespace

BenchReport::BenchReport(const QString &benchmark, bool smoke)
    : m_benchmark(benchmark), m_smoke(smoke)
{}

void BenchReport::add(const Figure &figure)
{
    m_figures.append(figure);
}

void BenchReport::fail(const QString &problem)
{
    m_problems.append(problem);
    std::fprintf(stderr, "%s: %s\n", qPrintable(m_benchmark), qPrintable(problem));
}

QJsonObject BenchReport::toJson(const Figure &f) const
{
    QJsonObject o;
    o[QStringLiteral("figure")] = f.name;
    o[QStringLiteral("value")] = number(f.value);
    o[QStringLiteral("unit")] = f.unit;
    const bool hasReference = !f.referenceName.isEmpty();
    // A reference of 0 gives NaN, not infinity, so the ratio is written as null.
    const double ratio = hasReference && f.reference != 0.0 ? f.value / f.reference : NAN;
    if (hasReference) {
        o[QStringLiteral("reference")] = f.referenceName;
        o[QStringLiteral("referenceValue")] = number(f.reference);
        o[QStringLiteral("ratio")] = number(ratio);
    }
    if (f.target.defined) {
        // A ratio target on a figure without a reference is checked against NaN and so is not met.
        const double checked = f.target.on == On::Ratio ? ratio : f.value;
        // Gives text such as "ratio = 1" or "value <= 20".
        o[QStringLiteral("target")] =
            QStringLiteral("%1 %2 %3")
                .arg(f.target.on == On::Ratio ? QStringLiteral("ratio") : QStringLiteral("value"),
                     QLatin1String(opText(f.target.op)))
                .arg(f.target.limit);
        o[QStringLiteral("met")] = holds(checked, f.target.op, f.target.limit);
    }
    if (!f.details.isEmpty())
        o[QStringLiteral("details")] = f.details;
    return o;
}

int BenchReport::finish(const QString &path) const
{
    QJsonArray figures;
    for (const Figure &f : m_figures) {
        const QJsonObject o = toJson(f);
        figures.append(o);
        std::printf("%-52s %14.4g %-8s", qPrintable(f.name), f.value, qPrintable(f.unit));
        if (o.contains(QStringLiteral("ratio")))
            std::printf("  ref %.4g (%s)  ratio %.4g", f.reference, qPrintable(f.referenceName),
                        o.value(QStringLiteral("ratio")).toDouble(NAN));
        if (o.contains(QStringLiteral("met")))
            std::printf("  [%s %s]", qPrintable(o.value(QStringLiteral("target")).toString()),
                        o.value(QStringLiteral("met")).toBool() ? "met" : "NOT met");
        std::printf("\n");
    }
    // Brings the figures out before a possible error message on stderr.
    std::fflush(stdout);

    QJsonObject root;
    root[QStringLiteral("benchmark")] = m_benchmark;
    root[QStringLiteral("smoke")] = m_smoke;
    root[QStringLiteral("cores")] = QThread::idealThreadCount();
    root[QStringLiteral("figures")] = figures;
    if (!m_problems.isEmpty())
        root[QStringLiteral("problems")] = QJsonArray::fromStringList(m_problems);
    if (!path.isEmpty()) {
        QSaveFile file(path);
        // QSaveFile replaces the target only in commit(), so a failed write leaves an earlier file
        // as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 ||
            !file.commit()) {
            std::fprintf(stderr, "%s: cannot write %s\n", qPrintable(m_benchmark),
                         qPrintable(path));
            return 1;
        }
    }
    // A run without figures counts as failed. A target that is not met is printed and recorded but
    // does not change the exit code.
    return m_problems.isEmpty() && !m_figures.isEmpty() ? 0 : 1;
}
