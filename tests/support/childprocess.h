// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// For a child process that leaves objects alive at its exit on purpose (a
// stuck task, its server, GPI objects never destroyed): this environment
// with LeakSanitizer told not to report them.
#pragma once

#include <QProcessEnvironment>

// Wine on a loaded machine has taken over Qt's default 30 s to start a child;
// a safety net, not a measurement.
constexpr int kChildStartMs = 120000;

inline QProcessEnvironment environmentWithoutLeakCheck()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":detect_leaks=0"));
    return environment;
}
