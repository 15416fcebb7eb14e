// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "contract/gpiinterfaces.h"
#include "simcomobject.h"

// An output, a command or an auto-detect GPI; pulses are timed by the server.
class SimStateOutput : public SimGpiObject<ComInterface<IVelOutputGPI, IID_IVelOutputGPI>>
{
public:
    using SimGpiObject::SimGpiObject;

    HRESULT STDMETHODCALLTYPE GetState(int *state) override;
    HRESULT STDMETHODCALLTYPE SetState(int state) override;
    // Milliseconds; a negative interval is refused.
    HRESULT STDMETHODCALLTYPE Pulse(int interval) override;
};
