// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "contract/gpiinterfaces.h"
#include "simcomobject.h"

// A fader or lever: a raw position within a fixed range.
class SimInputHandle : public SimGpiObject<ComInterface<IGpiInputHandle, IID_IGpiInputHandle>>
{
public:
    using SimGpiObject::SimGpiObject;

    HRESULT STDMETHODCALLTYPE GetValue(int *raw) override;
    HRESULT STDMETHODCALLTYPE GetEventName(BSTR *name) override;
    HRESULT STDMETHODCALLTYPE GetRange(int *minimum, int *maximum, int *ignored) override;
};
