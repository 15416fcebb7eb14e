// Reference counting and QueryInterface for the simulator's COM objects. The
// object's identity (its IUnknown) is its first interface.
#pragma once

#include "platform/win32.h"

#include <atomic>
#include <memory>
#include <new>
#include <tuple>
#include <utility>

class SimServer;
class SimGpi;

// How many of the simulator's COM objects are alive, process-wide.
struct SimObjectCount
{
    static inline std::atomic<long> live{0};
};

template <class... Interfaces> class SimComObject : public Interfaces...
{
public:
    SimComObject() { ++SimObjectCount::live; }
    virtual ~SimComObject() { --SimObjectCount::live; }
    SimComObject(const SimComObject &) = delete;
    SimComObject &operator=(const SimComObject &) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        using Identity = std::tuple_element_t<0, std::tuple<Interfaces...>>;
        *out = IsEqualIID(iid, IID_IUnknown)
                   ? static_cast<IUnknown *>(static_cast<Identity *>(this))
                   : interfaceFor(iid);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }

protected:
    // The interface for `iid` other than IUnknown, or null.
    virtual void *interfaceFor(REFIID iid) = 0;

private:
    std::atomic<ULONG> m_refs{0};
};

// A COM object standing for one GPI.
template <class... Interfaces> class SimGpiObject : public SimComObject<Interfaces...>
{
public:
    SimGpiObject(SimServer *server, std::shared_ptr<SimGpi> gpi)
        : m_server(server), m_gpi(std::move(gpi))
    {}

protected:
    SimServer *const m_server;
    const std::shared_ptr<SimGpi> m_gpi;
};

// Makes an object and hands out its `iid`; a refused query destroys it again.
template <class T, class... Args> HRESULT simCreate(REFIID iid, void **out, Args &&...args)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    T *object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!object)
        return E_OUTOFMEMORY;
    object->AddRef();
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}
