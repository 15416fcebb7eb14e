// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "contract/gpiinterfaces.h"
#include "simcomobject.h"

// A text display of fixed lines and characters.
class SimOutputText : public SimGpiObject<ComInterface<IGpiOutputText, IID_IGpiOutputText>>
{
public:
    using SimGpiObject::SimGpiObject;

    HRESULT STDMETHODCALLTYPE GetSize(int *lines, int *chars) override;
    // Overwrites from (line, pos); what falls beyond the last column is
    // dropped (S_FALSE). A line or position outside the grid is E_INVALIDARG.
    HRESULT STDMETHODCALLTYPE WriteText(int line, int pos, BSTR text) override;
};
