// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "defaults/unknown.h"

namespace {

// The identity handed out for IUnknown: the non-delegating side, which has
// IUnknown's vtable.
IUnknown *asIUnknown(INonDelegatingUnknown *unknown)
{
    return reinterpret_cast<IUnknown *>(unknown);
}

} // namespace

CUnknown::CUnknown(IUnknown *outer) : m_owner(outer ? outer : asIUnknown(this)) {}

CUnknown::~CUnknown() = default;

HRESULT STDMETHODCALLTYPE CUnknown::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown)) {
        *ppv = asIUnknown(this);
        // The caller receives a reference of its own and must release it.
        NonDelegatingAddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef()
{
    return m_refCount.add();
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease()
{
    // Kept in a local because the member is gone after delete this.
    const ULONG left = m_refCount.drop();
    if (left == 0) {
        m_refCount.holdForDestruction();
        delete this;
    }
    return left;
}
