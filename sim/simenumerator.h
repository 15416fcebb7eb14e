// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "contract/gpienumeratorbase.h"
#include "simcomobject.h"

// The server's enumerator: lookup by name, creation, and enumeration filtered
// by a type mask. Each enumerator keeps its own mask.
class SimEnumerator : public SimComObject<ComInterface<GpiEnumeratorBase, IID_IGpiEnumerator>>
{
public:
    explicit SimEnumerator(SimServer *server) : m_server(server) {}

    // Any known name, whatever its type and the mask: the caller compares the type.
    HRESULT STDMETHODCALLTYPE FindGpi(BSTR name, int *type, int *valid) override;
    HRESULT STDMETHODCALLTYPE CreateGpi(BSTR name, IUnknown **gpi) override;
    // One bit per GpiType (1 << type); NextGpi lists only the GPIs it selects.
    HRESULT STDMETHODCALLTYPE SetTypeMask(unsigned int mask) override;
    // The cursor is the table position to go on from (0 at first); the run
    // ends with a null name and S_FALSE.
    HRESULT STDMETHODCALLTYPE NextGpi(int *cursor, BSTR *name, int *type) override;

private:
    SimServer *const m_server;
    std::atomic<unsigned int> m_mask{0x1FFF};
};
