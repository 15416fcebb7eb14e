// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// What every enumerator a server implements answers at the positions the
// plug-in never calls, so that an implementation writes only the calls it
// serves.
#pragma once

#include "contract/gpiinterfaces.h"

class GpiEnumeratorBase : public IGpiEnumerator
{
public:
    HRESULT STDMETHODCALLTYPE Reserved4() override { return reserved("Reserved4"); }
    HRESULT STDMETHODCALLTYPE Reserved5() override { return reserved("Reserved5"); }
    HRESULT STDMETHODCALLTYPE Reserved6() override { return reserved("Reserved6"); }
    HRESULT STDMETHODCALLTYPE Reserved7() override { return reserved("Reserved7"); }
    HRESULT STDMETHODCALLTYPE Reserved8() override { return reserved("Reserved8"); }
    HRESULT STDMETHODCALLTYPE Reserved9() override { return reserved("Reserved9"); }
    HRESULT STDMETHODCALLTYPE Reserved12() override { return reserved("Reserved12"); }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return reserved("Reserved13"); }
    HRESULT STDMETHODCALLTYPE Reserved14() override { return reserved("Reserved14"); }

protected:
    ~GpiEnumeratorBase() = default;
    // Past the interface's own slots, so that the binary layout stays the
    // contract's. A server that records its calls overrides it.
    virtual HRESULT reserved(const char * /*method*/) { return E_NOTIMPL; }
};
