// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "simstateinput.h"

#include "contract/gpitype.h"
#include "simbstr.h"
#include "simserver.h"

HRESULT SimStateInput::QueryInterface(REFIID iid, void **out)
{
    // The type decides: a synchronisation group (5, 6 or 7) is refused here, while a button (1)
    // goes on to the base. A null out also goes to the base, which this test must not write
    // through.
    if (out && IsEqualIID(iid, IID_IGpiInputBoolExt) && m_gpi->definition.type != GPIT_InputBool) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    return SimGpiObject::QueryInterface(iid, out);
}

HRESULT SimStateInput::GetCounts(int *first, int *second, int *state)
{
    if (!first || !second || !state)
        return E_POINTER;
    // Held until the return, so both counts and the state belong to the same moment.
    const auto lock = m_server->lock();
    *first = int(m_gpi->first);
    *second = int(m_gpi->second);
    *state = m_gpi->state;
    return S_OK;
}

HRESULT SimStateInput::GetEventNames(BSTR *first, BSTR *second)
{
    if (!first || !second)
        return E_POINTER;
    *first = nullptr;
    *second = nullptr;
    // The names never change once the GPI exists.
    if (m_gpi->eventNames[0].isEmpty() || m_gpi->eventNames[1].isEmpty())
        return E_FAIL;
    if (FAILED(simOutBstr(m_gpi->eventNames[0], first)) ||
        FAILED(simOutBstr(m_gpi->eventNames[1], second))) {
        // Hands out both names or neither. SysFreeString ignores null, so this path also serves a
        // first name that was never allocated.
        SysFreeString(*first);
        *first = nullptr;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT SimStateInput::GetProperLEDGPIName(BSTR *name)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    // S_FALSE passes SUCCEEDED, so a caller must also check the name for null.
    if (m_gpi->definition.led.isEmpty())
        return S_FALSE;
    return simOutBstr(m_gpi->definition.led, name);
}
