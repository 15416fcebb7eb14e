// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "contract/gpiinterfaces.h"
#include "simcomobject.h"

// A button (with its LED's name) or a synchronisation group.
class SimStateInput : public SimGpiObject<ComInterface<IVelInputGPI, IID_IVelInputGPI>,
                                          ComInterface<IGpiInputBoolExt, IID_IGpiInputBoolExt>>
{
public:
    using SimGpiObject::SimGpiObject;

    HRESULT STDMETHODCALLTYPE GetCounts(int *first, int *second, int *state) override;
    HRESULT STDMETHODCALLTYPE GetEventNames(BSTR *first, BSTR *second) override;
    HRESULT STDMETHODCALLTYPE GetProperLEDGPIName(BSTR *name) override;

    // The LED's name only for a button, not for a synchronisation group.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override;
};
