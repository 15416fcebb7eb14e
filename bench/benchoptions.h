// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QString>

// Command line of every benchmark: --smoke runs tiny counts (as ctest does, so
// that the benchmarks keep building and running), --out names the JSON file of
// the figures, --histogram a file for the latency samples. GPI_BENCH_SMOKE=1 in
// the environment also asks for a smoke run.
class BenchOptions
{
public:
    static BenchOptions parse(int argc, char **argv);

    // `full` in a full run, `smoke` in a smoke run.
    int count(int full, int smoke) const { return m_smoke ? smoke : full; }
    double seconds(double full, double smoke) const { return m_smoke ? smoke : full; }

    bool smoke() const { return m_smoke; }
    QString out() const { return m_out; }
    QString histogram() const { return m_histogram; }

private:
    bool m_smoke = false;
    QString m_out;
    QString m_histogram;
};
