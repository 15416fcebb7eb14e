#include "defaults/gpidefaultinput.h"

#include <new>

CGPIDefaultInput::CGPIDefaultInput() : CUnknown(nullptr) {}

HRESULT CGPIDefaultInput::Create(IUnknown *outer, void **out)
{
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto *object = new (std::nothrow) CGPIDefaultInput;
    if (!object)
        return E_OUTOFMEMORY;
    IVelInputGPI *input = object;
    input->AddRef();
    const HRESULT hr = input->QueryInterface(IID_IVelInputGPI, out);
    input->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CGPIDefaultInput::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IVelInputGPI)) {
        IVelInputGPI *input = this;
        *ppv = input;
        input->AddRef();
        return S_OK;
    }
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

GPI_COM_BINARY_CALL HRESULT STDMETHODCALLTYPE CGPIDefaultInput::QueryInterface(REFIID riid,
                                                                               void **ppv)
{
    return owner()->QueryInterface(riid, ppv);
}

GPI_COM_BINARY_CALL ULONG STDMETHODCALLTYPE CGPIDefaultInput::AddRef()
{
    return owner()->AddRef();
}

GPI_COM_BINARY_CALL ULONG STDMETHODCALLTYPE CGPIDefaultInput::Release()
{
    return owner()->Release();
}

HRESULT STDMETHODCALLTYPE CGPIDefaultInput::GetCounts(int *first, int *second, int *state)
{
    if (!first || !second || !state)
        return E_POINTER;
    *first = 0;
    *second = 0;
    *state = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CGPIDefaultInput::GetEventNames(BSTR *first, BSTR *second)
{
    // No events: the caller's strings stay as they were, null.
    if (!first && !second)
        return E_POINTER;
    return S_OK;
}
