// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "defaults/gpidefaultoutput.h"

// Stands in for an output with one atomic integer that SetState overwrites and GetState reads
// back; Pulse leaves it untouched and returns E_NOTIMPL.
HRESULT STDMETHODCALLTYPE CGPIDefaultOuptut::GetState(int *state)
{
    if (!state)
        return E_POINTER;
    *state = m_state.load();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CGPIDefaultOuptut::SetState(int state)
{
    m_state.store(state);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CGPIDefaultOuptut::Pulse(int)
{
    return E_NOTIMPL;
}
