// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The input a state input holds when the server has no GPI for it.
#pragma once

#include "contract/gpiinterfaces.h"
#include "defaults/comobject.h"

// Inert: its counters and state read 0 and it names no events, so nothing is
// ever waited for.
class CGPIDefaultInput : public CComObject<CGPIDefaultInput, IVelInputGPI, IID_IVelInputGPI>
{
public:
    HRESULT STDMETHODCALLTYPE GetCounts(int *first, int *second, int *state) override;
    HRESULT STDMETHODCALLTYPE GetEventNames(BSTR *first, BSTR *second) override;

private:
    friend CComObject;
    CGPIDefaultInput() = default;
};
