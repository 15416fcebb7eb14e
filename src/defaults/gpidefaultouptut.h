// The output a state output holds when the server has no GPI for it.
#pragma once

#include "core/gpiinterfaces.h"
#include "defaults/unknown.h"

#include <atomic>

// A memory cell: keeps the last state written, starting at 0, and does not
// pulse. Free-threaded like the server's objects: a set-up may read it in
// the background while the QML thread writes it.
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

    std::atomic<int> m_state{0};
};
