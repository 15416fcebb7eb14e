// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// An in-process server whose constructor uses COM while it is being loaded, as
// a library that registers or probes classes at start-up does.
#include "testserver.h"

namespace {

// Not yet asked.
HRESULT g_createdWhileLoading = E_UNEXPECTED;

__attribute__((constructor)) void createWhileLoading()
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IUnknown *object = nullptr;
    g_createdWhileLoading = CoCreateInstance(CLSID_TestServerObject, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IUnknown, reinterpret_cast<void **>(&object));
    if (object)
        object->Release();
    CoUninitialize();
}

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT TestCreatedWhileLoading()
{
    return g_createdWhileLoading;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID, REFIID,
                                                                            LPVOID *ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}
