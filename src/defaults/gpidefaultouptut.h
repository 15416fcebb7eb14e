// The output a state output holds when the server has no GPI for it.
#pragma once

#include "core/gpiinterfaces.h"
#include "defaults/unknown.h"

// A memory cell: keeps the last state written, starting at 0, and does not
// pulse. Callers serialise every call, so the state has no lock of its own.
class CGPIDefaultOuptut : public CUnknown, public IVelOutputGPI
{
public:
    // Aggregation is refused; on success *out holds the only reference.
    static HRESULT Create(IUnknown *outer, void **out);

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetState(int *state) override;
    HRESULT STDMETHODCALLTYPE SetState(int state) override;
    HRESULT STDMETHODCALLTYPE Pulse(int interval) override;

private:
    CGPIDefaultOuptut();

    int m_state = 0;
};
