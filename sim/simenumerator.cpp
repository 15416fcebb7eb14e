// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "simenumerator.h"

#include "contract/gpitype.h"
#include "simbstr.h"
#include "siminputhandle.h"
#include "siminputwheel.h"
#include "simoutputhandle.h"
#include "simoutputtext.h"
#include "simsensor.h"
#include "simserver.h"
#include "simstateinput.h"
#include "simstateoutput.h"

namespace {

// Finds, lists and creates the COM objects for the GPIs in the server's table. FindGpi and
// CreateGpi go by name and ignore the mask, while NextGpi walks the table from the caller's cursor
// and applies it. Table lookups run under the server's lock, which CreateGpi gives up before
// createObject picks the class for the GPI's type. A type without a case of its own becomes a
// SimStateOutput.
HRESULT createObject(SimServer *server, const std::shared_ptr<SimGpi> &gpi, IUnknown **out)
{
    void **slot = reinterpret_cast<void **>(out);
    switch (gpi->definition.type) {
    case GPIT_InputBool:
    case GPIT_SynchroByOr:
    case GPIT_SynchroByAnd:
    case GPIT_SynchroByExcl:
        return comCreate<SimStateInput>(IID_IUnknown, slot, server, gpi);
    case GPIT_InputHandle:
        return comCreate<SimInputHandle>(IID_IUnknown, slot, server, gpi);
    case GPIT_InputWheel:
        return comCreate<SimInputWheel>(IID_IUnknown, slot, server, gpi);
    case GPIT_Sensor:
        return comCreate<SimSensor>(IID_IUnknown, slot, server, gpi);
    case GPIT_OutputHandle:
        return comCreate<SimOutputHandle>(IID_IUnknown, slot, server, gpi);
    case GPIT_OutputText:
        return comCreate<SimOutputText>(IID_IUnknown, slot, server, gpi);
    default:
        return comCreate<SimStateOutput>(IID_IUnknown, slot, server, gpi);
    }
}

} // namespace

HRESULT SimEnumerator::FindGpi(BSTR name, int *type, int *valid)
{
    if (!type || !valid)
        return E_POINTER;
    const QString key = simFromBstr(name);
    const auto lock = m_server->lock();
    const std::shared_ptr<SimGpi> gpi = m_server->find(key);
    *valid = gpi ? 1 : 0;
    // An unknown name is no error: the result is S_OK with valid at 0 and type left untouched.
    if (gpi)
        *type = gpi->definition.type;
    return S_OK;
}

HRESULT SimEnumerator::CreateGpi(BSTR name, IUnknown **gpi)
{
    if (!gpi)
        return E_POINTER;
    *gpi = nullptr;
    const QString key = simFromBstr(name);
    // Shared ownership keeps the GPI alive once the lock is gone, even if the table is replaced
    // before the object is made.
    std::shared_ptr<SimGpi> found;
    {
        const auto lock = m_server->lock();
        found = m_server->find(key);
    }
    if (!found)
        return E_INVALIDARG;
    return createObject(m_server, found, gpi);
}

HRESULT SimEnumerator::SetTypeMask(unsigned int mask)
{
    m_mask = mask;
    return S_OK;
}

HRESULT SimEnumerator::NextGpi(int *cursor, BSTR *name, int *type)
{
    if (!cursor || !name || !type)
        return E_POINTER;
    *name = nullptr;
    if (*cursor < 0)
        return E_INVALIDARG;
    const unsigned int mask = m_mask;
    const auto lock = m_server->lock();
    // With matches at positions 1 and 3 of a table of 4, the cursor goes 0, 2, 4, and the next
    // call returns S_FALSE.
    for (int i = *cursor; i < m_server->count(); ++i) {
        const std::shared_ptr<SimGpi> gpi = m_server->at(i);
        if (!(mask & (1u << gpi->definition.type)))
            continue;
        // On failure the cursor has not moved, so the same GPI can be asked for again.
        const HRESULT hr = simOutBstr(gpi->definition.name, name);
        if (FAILED(hr))
            return hr;
        *type = gpi->definition.type;
        *cursor = i + 1;
        return S_OK;
    }
    *cursor = m_server->count();
    return S_FALSE;
}
