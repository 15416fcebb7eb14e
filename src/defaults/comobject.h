// What each of the plug-in's own single-interface COM objects repeats: its
// creation, its answer to QueryInterface and the forwarding to its owner.
#pragma once

#include "defaults/unknown.h"
#include "platform/comptr.h"

#include <new>

template <class Object, class Interface, const IID &kIid>
class CComObject : public CUnknown, public Interface
{
public:
    // Aggregation is refused; on success *out holds the only reference.
    static HRESULT Create(IUnknown *outer, void **out)
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        Interface *object = new (std::nothrow) Object;
        if (!object)
            return E_OUTOFMEMORY;
        object->AddRef();
        // Freed here unless the query handed out a reference of its own.
        const auto held = ComPtr<Interface>::adopt(object);
        return held->QueryInterface(kIid, out);
    }

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, kIid)) {
            Interface *self = this;
            *ppv = self;
            self->AddRef();
            return S_OK;
        }
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    GPI_COM_BINARY_CALL HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override
    {
        return owner()->QueryInterface(riid, ppv);
    }
    GPI_COM_BINARY_CALL ULONG STDMETHODCALLTYPE AddRef() override { return owner()->AddRef(); }
    GPI_COM_BINARY_CALL ULONG STDMETHODCALLTYPE Release() override { return owner()->Release(); }

protected:
    CComObject() : CUnknown(nullptr) {}
};
