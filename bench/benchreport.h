// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <cmath>

// The figures of one benchmark: what was measured, the reference measured in
// the same run, their ratio, and whether the target holds. Written as JSON for
// scripts/bench, which joins every benchmark's figures into one table.
class BenchReport
{
public:
    // What a target constrains: the ratio value / reference, or the value.
    enum class On
    {
        Ratio,
        Value
    };
    enum class Op
    {
        AtMost,
        Below,
        AtLeast,
        Equal
    };
    struct Target
    {
        On on = On::Ratio;
        Op op = Op::AtMost;
        double limit = 0.0;
        bool defined = false;
    };

    struct Figure
    {
        QString name;
        double value = NAN;
        QString unit;
        QString referenceName; // empty: no reference
        double reference = NAN;
        Target target;
        QJsonObject details;
    };

    static Target ratio(Op op, double limit) { return {On::Ratio, op, limit, true}; }
    static Target value(Op op, double limit) { return {On::Value, op, limit, true}; }
    static Target none() { return {}; }

    explicit BenchReport(const QString &benchmark, bool smoke);

    void add(const Figure &figure);
    // Something went wrong while measuring (a stall, a failed set-up): the
    // figures are incomplete and the benchmark exits non-zero.
    void fail(const QString &problem);
    bool failed() const { return !m_problems.isEmpty(); }

    // Prints the figures and writes the JSON file (if a path is given);
    // returns the process exit code.
    int finish(const QString &path) const;

private:
    QJsonObject toJson(const Figure &figure) const;

    QString m_benchmark;
    bool m_smoke;
    QList<Figure> m_figures;
    QStringList m_problems;
};
