// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "defaults/gpidefaultinput.h"

HRESULT STDMETHODCALLTYPE CGPIDefaultInput::GetCounts(int *first, int *second, int *state)
{
    if (!first || !second || !state)
        return E_POINTER;
    *first = 0;
    *second = 0;
    *state = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CGPIDefaultInput::GetEventNames(BSTR *first, BSTR *second)
{
    // No events: the caller's strings stay as they were, null.
    if (!first && !second)
        return E_POINTER;
    return S_OK;
}
