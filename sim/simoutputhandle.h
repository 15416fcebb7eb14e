// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "contract/gpiinterfaces.h"
#include "simcomobject.h"

// A motor fader or other analogue output: keeps the raw value it is sent.
class SimOutputHandle : public SimGpiObject<ComInterface<IGpiOutputHandle, IID_IGpiOutputHandle>>
{
public:
    using SimGpiObject::SimGpiObject;

    HRESULT STDMETHODCALLTYPE GetValue(int *raw) override;
    HRESULT STDMETHODCALLTYPE SetValue(int raw) override;
    HRESULT STDMETHODCALLTYPE GetRange(int *minimum, int *maximum, int *start) override;
};
