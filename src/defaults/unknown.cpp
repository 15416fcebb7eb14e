#include "defaults/unknown.h"

#include <algorithm>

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
        NonDelegatingAddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef()
{
    const int32_t count = m_refCount.fetch_add(1) + 1;
    return static_cast<ULONG>(std::max<int32_t>(count, 1));
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease()
{
    const int32_t count = m_refCount.fetch_sub(1) - 1;
    if (count == 0) {
        // A reference taken and dropped by the destructor must not come back
        // here a second time.
        m_refCount.store(1);
        delete this;
        return 0;
    }
    return static_cast<ULONG>(std::max<int32_t>(count, 1));
}
