// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "benchoptions.h"

#include <QtGlobal>

#include <cstring>

// Reads the environment first and the arguments after it, so --smoke can turn a smoke run on but
// no argument turns it off.
BenchOptions BenchOptions::parse(int argc, char **argv)
{
    BenchOptions options;
    options.m_smoke = qEnvironmentVariableIntValue("GPI_BENCH_SMOKE") != 0;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // An unknown argument, or a last --out without a value, is skipped silently; a repeated
        // option keeps its last value.
        if (std::strcmp(arg, "--smoke") == 0)
            options.m_smoke = true;
        else if (std::strcmp(arg, "--out") == 0 && i + 1 < argc)
            options.m_out = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(arg, "--histogram") == 0 && i + 1 < argc)
            options.m_histogram = QString::fromLocal8Bit(argv[++i]);
    }
    return options;
}
