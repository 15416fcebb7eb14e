// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "contract/gpiinterfaces.h"
#include "simcomobject.h"

// An endless wheel: steps counted in each direction.
class SimInputWheel : public SimGpiObject<ComInterface<IGpiInputWheel, IID_IGpiInputWheel>>
{
public:
    using SimGpiObject::SimGpiObject;

    HRESULT STDMETHODCALLTYPE GetCounts(int *first, int *second, int *ignored) override;
    HRESULT STDMETHODCALLTYPE GetEventName(BSTR *name) override;
};
