// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "contract/gpiinterfaces.h"
#include "simcomobject.h"

// A measured quantity within a fixed range.
class SimSensor : public SimGpiObject<ComInterface<IGpiSensor, IID_IGpiSensor>>
{
public:
    using SimGpiObject::SimGpiObject;

    HRESULT STDMETHODCALLTYPE GetValue(double *raw) override;
    HRESULT STDMETHODCALLTYPE GetEventName(BSTR *name) override;
    HRESULT STDMETHODCALLTYPE GetRange(double *minimum, double *maximum) override;
};
