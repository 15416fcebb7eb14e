// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The output a state output holds when the server has no GPI for it.
#pragma once

#include "contract/gpiinterfaces.h"
#include "defaults/comobject.h"

#include <atomic>

// A memory cell: keeps the last state written, starting at 0, and does not
// pulse. Free-threaded like the server's objects: a set-up may read it in
// the background while the QML thread writes it.
class CGPIDefaultOuptut : public CComObject<CGPIDefaultOuptut, IVelOutputGPI, IID_IVelOutputGPI>
{
public:
    HRESULT STDMETHODCALLTYPE GetState(int *state) override;
    HRESULT STDMETHODCALLTYPE SetState(int state) override;
    HRESULT STDMETHODCALLTYPE Pulse(int interval) override;

private:
    friend CComObject;
    CGPIDefaultOuptut() = default;

    std::atomic<int> m_state{0};
};
