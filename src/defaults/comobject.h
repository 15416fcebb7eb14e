// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// What each of the plug-in's own single-interface COM objects repeats: its
// creation, its answer to QueryInterface and the forwarding to its owner.
#pragma once

#include "defaults/unknown.h"
#include "platform/comobject.h"

#include <new>

template <class Object, class Interface, const IID &kIid>
class CComObject : public CUnknown, public ComDelegatingInterface<Interface>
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
        return comHandOver(object, kIid, out);
    }

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (auto *found = static_cast<Interface *>(
                comFindInterface<ComInterface<Interface, kIid>>(this, riid))) {
            *ppv = found;
            found->AddRef();
            return S_OK;
        }
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

protected:
    CComObject() : CUnknown(nullptr), ComDelegatingInterface<Interface>(owner()) {}
};
