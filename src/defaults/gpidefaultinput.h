// The input a state input holds when the server has no GPI for it.
#pragma once

#include "core/gpiinterfaces.h"
#include "defaults/unknown.h"

// Inert: its counters and state read 0 and it names no events, so nothing is
// ever waited for.
class CGPIDefaultInput : public CUnknown, public IVelInputGPI
{
public:
    // Aggregation is refused; on success *out holds the only reference.
    static HRESULT Create(IUnknown *outer, void **out);

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetCounts(int *first, int *second, int *state) override;
    HRESULT STDMETHODCALLTYPE GetEventNames(BSTR *first, BSTR *second) override;

private:
    CGPIDefaultInput();
};
