// A minimal in-process server: found only through GPI_INPROC_SERVERS and asked
// through DllGetClassObject, as Windows asks an InprocServer32 library.
#include "testserver.h"

#include <atomic>

namespace {

std::atomic<LONG> g_live{0};

class ServerObject final : public ITestServerObject
{
public:
    ServerObject() { ++g_live; }
    ~ServerObject() { --g_live; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_ITestServerObject))
            return E_NOINTERFACE;
        *ppv = static_cast<ITestServerObject *>(this);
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
    LONG STDMETHODCALLTYPE Value() override { return kTestServerValue; }
    LONG STDMETHODCALLTYPE LiveObjects() override { return g_live; }

private:
    std::atomic<ULONG> m_refs{1};
};

// One static factory for the life of the module, as servers commonly have.
class ServerFactory final : public IClassFactory
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
            return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory *>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        ServerObject *object = new ServerObject;
        const HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

ServerFactory g_factory;

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT
DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID *ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (IsEqualCLSID(rclsid, CLSID_TestNullFactory))
        return S_OK;
    if (IsEqualCLSID(rclsid, CLSID_TestFailureWithPointer)) {
        *ppv = &g_factory;
        return E_FAIL;
    }
    if (!IsEqualCLSID(rclsid, CLSID_TestServerObject))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}
