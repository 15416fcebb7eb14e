// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "simsensor.h"

#include "simbstr.h"
#include "simserver.h"

// Reads a sensor for COM callers: the reading, which setReading() changes, under the server's
// lock; the event name and range, fixed at construction, without it.
HRESULT SimSensor::GetValue(double *raw)
{
    if (!raw)
        return E_POINTER;
    const auto lock = m_server->lock();
    *raw = m_gpi->reading;
    return S_OK;
}

HRESULT SimSensor::GetEventName(BSTR *name)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    // Stays empty if createEvents() failed; the caller then gets E_FAIL and a null name.
    if (m_gpi->eventNames[0].isEmpty())
        return E_FAIL;
    return simOutBstr(m_gpi->eventNames[0], name);
}

HRESULT SimSensor::GetRange(double *minimum, double *maximum)
{
    if (!minimum || !maximum)
        return E_POINTER;
    *minimum = m_gpi->definition.minimumReading;
    *maximum = m_gpi->definition.maximumReading;
    return S_OK;
}
