// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// What COM's apartments do to an object reached from another one, as Windows
// behaves: the plug-in must tell COM's proxy from the server's own object.
#include "platform/apartment.h"
#include "platform/comobject.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class PlainObject final : public ComObject<ComInterface<IUnknown, IID_IUnknown>>
{
};

// Pumps this thread's messages, as a single-threaded apartment must for the
// calls made into it, until `done` is set.
void pumpUntil(HANDLE done)
{
    while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
}

} // namespace

TEST(Apartments, ProxyToldFromTheObject)
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    HANDLE marshalled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    IStream *stream = nullptr;
    bool objectIsProxy = true;
    std::thread apartment([&] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        IUnknown *object = nullptr;
        ASSERT_EQ(comCreate<PlainObject>(IID_IUnknown, reinterpret_cast<void **>(&object)), S_OK);
        objectIsProxy = gpiplatform::isProxy(object);
        EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IUnknown, object, &stream), S_OK);
        object->Release();
        SetEvent(marshalled);
        pumpUntil(done);
        CoUninitialize();
    });
    WaitForSingleObject(marshalled, INFINITE);
    IUnknown *proxy = nullptr;
    ASSERT_EQ(
        CoGetInterfaceAndReleaseStream(stream, IID_IUnknown, reinterpret_cast<void **>(&proxy)),
        S_OK);
    EXPECT_FALSE(objectIsProxy) << "the object, in its own apartment";
    EXPECT_TRUE(gpiplatform::isProxy(proxy)) << "COM's proxy, in the multithreaded apartment";
    proxy->Release();
    SetEvent(done);
    apartment.join();
    CloseHandle(marshalled);
    CloseHandle(done);
    CoUninitialize();
}

TEST(Apartments, FailuresThatNameTheApartment)
{
    for (HRESULT hr : {REGDB_E_CLASSNOTREG, E_NOINTERFACE, CO_E_NOTINITIALIZED})
        EXPECT_TRUE(gpiplatform::failsForApartment(hr)) << std::hex << hr;
    // The server's own answers: another apartment would get them too.
    for (HRESULT hr : {E_OUTOFMEMORY, CLASS_E_CLASSNOTAVAILABLE, CLASS_E_NOAGGREGATION, E_FAIL})
        EXPECT_FALSE(gpiplatform::failsForApartment(hr)) << std::hex << hr;
}
