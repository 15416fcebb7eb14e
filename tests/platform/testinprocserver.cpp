// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// A minimal in-process server: found only through GPI_INPROC_SERVERS and asked
// through DllGetClassObject, as Windows asks an InprocServer32 library.
#include "testserver.h"

#include "platform/comobject.h"

#include <atomic>

namespace {

std::atomic<LONG> g_live{0};

class ServerObject final : public ComObject<ComInterface<ITestServerObject, IID_ITestServerObject>>
{
public:
    ServerObject() { ++g_live; }
    ~ServerObject() override { --g_live; }
    LONG STDMETHODCALLTYPE Value() override { return kTestServerValue; }
    LONG STDMETHODCALLTYPE LiveObjects() override { return g_live; }
};

// One static factory for the life of the module, as servers commonly have.
class ServerFactory final : public ComClassFactory
{
    HRESULT create(REFIID riid, void **ppv) override { return comCreate<ServerObject>(riid, ppv); }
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
