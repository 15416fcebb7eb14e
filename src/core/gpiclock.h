// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QtGlobal>

#include <chrono>

// The monotonic clock of the inputs' change times, in milliseconds since an
// arbitrary start; GPIServer turns one into wall-clock time.
inline double gpiMonotonicMs()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(since).count();
}
