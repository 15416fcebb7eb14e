/*
 * Reads both leak counts from the port's own counters, keeping no state.
 */
#include "leakcounters.h"

#include "platform/port/stats.h"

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
