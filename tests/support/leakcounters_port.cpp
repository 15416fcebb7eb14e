// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "leakcounters.h"

#include "platform/port/stats.h"

// Answers the leak checks from the port's own counters, which take in unnamed events as well as
// named ones.
long LeakCounters::liveBstrs()
{
    return GpiPortLiveBstrs();
}

long LeakCounters::openHandles()
{
    return GpiPortOpenHandles();
}

bool LeakCounters::countsUnnamedEvents()
{
    return true;
}
