// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpipool.h"

// The threads among which the plug-in spreads its set-ups: the ideal time of
// many set-ups at once is their lookups divided among these.
inline int gpiPoolThreads()
{
    return GpiPool::pool()->maxThreadCount();
}
