// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "siminputwheel.h"

#include "simbstr.h"
#include "simserver.h"

// Hands out a wheel's two step counters, read under one lock so that they belong to the same
// moment, and the name of the event that turn() sets.
HRESULT SimInputWheel::GetCounts(int *first, int *second, int *ignored)
{
    if (!first || !second)
        return E_POINTER;
    const auto lock = m_server->lock();
    *first = int(m_gpi->first);
    *second = int(m_gpi->second);
    if (ignored)
        *ignored = 0;
    return S_OK;
}

HRESULT SimInputWheel::GetEventName(BSTR *name)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    // Empty when no event could be created.
    if (m_gpi->eventNames[0].isEmpty())
        return E_FAIL;
    return simOutBstr(m_gpi->eventNames[0], name);
}
