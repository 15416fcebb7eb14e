// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// What every COM object in the project would otherwise write again: its
// reference count, QueryInterface over the interfaces it implements, and the
// hand-over of a new object's first interface. Header-only, on the system's
// IUnknown or the port's alike.
#pragma once

#include "platform/win32.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <tuple>
#include <utility>

// Calls through a pointer that COM's binary contract makes an IUnknown (an
// identity of another class with IUnknown's vtable), which the sanitizer's
// dynamic-type check cannot know.
#if defined(__GNUC__)
#define GPI_COM_BINARY_CALL __attribute__((no_sanitize("vptr")))
#else
#define GPI_COM_BINARY_CALL
#endif

// One interface an object implements, with its identifier.
template <class Interface, const IID &kIid> struct ComInterface
{
    using Type = Interface;
    template <class Object> static void *match(Object *object, REFIID iid)
    {
        return IsEqualIID(iid, kIid) ? static_cast<Interface *>(object) : nullptr;
    }
};

// `object` as the listed interface that `iid` names, or null.
template <class... Listed, class Object> void *comFindInterface(Object *object, REFIID iid)
{
    void *found = nullptr;
    ((found = found ? found : Listed::match(object, iid)), ...);
    return found;
}

// A thread-safe reference count. What it answers AddRef and Release is never
// below one but at the last release, as a count driven below zero by a caller
// must not read as "destroyed" again.
class ComRefCount
{
public:
    explicit ComRefCount(int32_t initial) : m_count(initial) {}

    ULONG add() { return reported(m_count.fetch_add(1) + 1); }
    // Zero at the last release.
    ULONG drop()
    {
        const int32_t count = m_count.fetch_sub(1) - 1;
        return count == 0 ? 0 : reported(count);
    }
    // Before the object is destroyed: a reference its destructor takes and
    // drops must not come to a last release a second time.
    void holdForDestruction() { m_count.store(1); }
    // The count as it stands, a wrong one included.
    LONG current() const { return LONG(m_count.load()); }

private:
    static ULONG reported(int32_t count) { return ULONG(std::max<int32_t>(count, 1)); }

    std::atomic<int32_t> m_count;
};

// A free-threaded COM object implementing the listed interfaces; its identity
// (the IUnknown it hands out) is the first one. It is made holding its
// creator's reference and deletes itself when the last reference goes.
template <class... Listed> class ComObject : public Listed::Type...
{
public:
    ComObject() = default;
    ComObject(const ComObject &) = delete;
    ComObject &operator=(const ComObject &) = delete;
    virtual ~ComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = IsEqualIID(iid, IID_IUnknown) ? identity() : comFindInterface<Listed...>(this, iid);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_refs.add(); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = m_refs.drop();
        if (left == 0)
            lastReleased();
        return left;
    }

    IUnknown *identity() { return static_cast<Identity *>(this); }
    LONG references() const { return m_refs.current(); }

protected:
    // Where the last reference goes.
    virtual void lastReleased()
    {
        m_refs.holdForDestruction();
        delete this;
    }

private:
    using Identity = typename std::tuple_element_t<0, std::tuple<Listed...>>::Type;

    ComRefCount m_refs{1};
};

// A COM object living in a scope of its own (a static, a member, a test's
// stack): counted like any other, never deleted by its last reference.
template <class... Listed> class ComResidentObject : public ComObject<Listed...>
{
protected:
    void lastReleased() override {}
};

// A class object living in a scope of its own. Aggregation is refused; what
// it makes is the subclass's `create`.
class ComClassFactory : public ComResidentObject<ComInterface<IClassFactory, IID_IClassFactory>>
{
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return create(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

protected:
    virtual HRESULT create(REFIID iid, void **out) = 0;
};

// One interface of an object whose identity is elsewhere (an aggregate's outer
// object, or the whole it is a part of): its IUnknown methods go there.
template <class Interface> class ComDelegatingInterface : public Interface
{
public:
    GPI_COM_BINARY_CALL HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        return m_identity->QueryInterface(iid, out);
    }
    GPI_COM_BINARY_CALL ULONG STDMETHODCALLTYPE AddRef() override { return m_identity->AddRef(); }
    GPI_COM_BINARY_CALL ULONG STDMETHODCALLTYPE Release() override { return m_identity->Release(); }

protected:
    explicit ComDelegatingInterface(IUnknown *identity) : m_identity(identity) {}
    ~ComDelegatingInterface() = default;

private:
    IUnknown *const m_identity;
};

// Hands out `object`'s `iid` in place of the caller's reference to it: a
// refused query destroys the object again.
template <class Object> HRESULT comHandOver(Object *object, REFIID iid, void **out)
{
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

// Makes a ComObject and hands out its `iid`; *out is left alone when there is
// no memory for it.
template <class T, class... Args> HRESULT comCreate(REFIID iid, void **out, Args &&...args)
{
    if (!out)
        return E_POINTER;
    T *object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!object)
        return E_OUTOFMEMORY;
    return comHandOver(object, iid, out);
}
