/*
 * An output that lives in memory alone: SetState stores a value, GetState returns it, and Pulse is
 * not supported. QueryInterface, AddRef and Release on the output interface are forwarded to the
 * owner.
 */
#include "defaults/gpidefaultouptut.h"

#include <new>

CGPIDefaultOuptut::CGPIDefaultOuptut() : CUnknown(nullptr) {}

HRESULT CGPIDefaultOuptut::Create(IUnknown *outer, void **out)
{
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto *object = new (std::nothrow) CGPIDefaultOuptut;
    if (!object)
        return E_OUTOFMEMORY;
    IVelOutputGPI *output = object;
    // A temporary reference keeps the object alive during the query. After success the caller is
    // left with the reference the query added; after a failure, such as a null out, the Release
    // below gives up this one.
    output->AddRef();
    const HRESULT hr = output->QueryInterface(IID_IVelOutputGPI, out);
    output->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CGPIDefaultOuptut::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IVelOutputGPI)) {
        // Converted before it is stored because a void pointer loses the type: the output
        // interface and the CUnknown base can lie at different addresses within the object.
        IVelOutputGPI *output = this;
        *ppv = output;
        output->AddRef();
        return S_OK;
    }
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

GPI_COM_BINARY_CALL HRESULT STDMETHODCALLTYPE CGPIDefaultOuptut::QueryInterface(REFIID riid,
                                                                                void **ppv)
{
    return owner()->QueryInterface(riid, ppv);
}

GPI_COM_BINARY_CALL ULONG STDMETHODCALLTYPE CGPIDefaultOuptut::AddRef()
{
    return owner()->AddRef();
}

GPI_COM_BINARY_CALL ULONG STDMETHODCALLTYPE CGPIDefaultOuptut::Release()
{
    return owner()->Release();
}

HRESULT STDMETHODCALLTYPE CGPIDefaultOuptut::GetState(int *state)
{
    if (!state)
        return E_POINTER;
    *state = m_state.load();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CGPIDefaultOuptut::SetState(int state)
{
    m_state.store(state);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CGPIDefaultOuptut::Pulse(int)
{
    return E_NOTIMPL;
}
