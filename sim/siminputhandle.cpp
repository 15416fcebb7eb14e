// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "siminputhandle.h"

#include "simbstr.h"
#include "simserver.h"

// Reads a handle for COM callers: the changing position under the server's lock, the event name
// and range without it, since they are fixed when the GPI is constructed.
HRESULT SimInputHandle::GetValue(int *raw)
{
    if (!raw)
        return E_POINTER;
    const auto lock = m_server->lock();
    *raw = m_gpi->raw;
    return S_OK;
}

HRESULT SimInputHandle::GetEventName(BSTR *name)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    // Empty when createEvents() could not make the event.
    if (m_gpi->eventNames[0].isEmpty())
        return E_FAIL;
    return simOutBstr(m_gpi->eventNames[0], name);
}

HRESULT SimInputHandle::GetRange(int *minimum, int *maximum, int *ignored)
{
    if (!minimum || !maximum)
        return E_POINTER;
    *minimum = m_gpi->definition.minimum;
    *maximum = m_gpi->definition.maximum;
    if (ignored)
        *ignored = 0;
    return S_OK;
}
