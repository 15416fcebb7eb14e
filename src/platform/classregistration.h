// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Registration of a class object of this process, as the simulator's import
// and the test servers make it: in the multithreaded apartment, where the
// plug-in finds it as it finds a registry server of ThreadingModel Free, from
// its pool's threads, so that a creation hung in such a server holds no QML
// thread. Windows looks a registration up in the apartment that made it
// (REGCLS_AGILE, which would lift that, is not honoured everywhere), so the
// registration and its revocation are made from that apartment, by a
// short-lived thread, whichever apartment the caller is in. A class object
// that a host registers plainly on its GUI thread is found too, from the
// QML thread (tests/host has that row). The port has no apartments.
#pragma once

#include "platform/win32.h"

#ifdef _WIN32
#include <mutex>
#include <thread>
#endif

namespace gpiplatform {

#ifdef _WIN32
namespace detail {

// Runs `call` on a thread of the multithreaded apartment and returns its result.
template <class Call> HRESULT inMultithreadedApartment(Call call)
{
    HRESULT hr = E_FAIL;
    std::thread([&] {
        const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        hr = SUCCEEDED(init) ? call() : init;
        if (SUCCEEDED(init))
            CoUninitialize();
    }).join();
    return hr;
}

} // namespace detail

inline HRESULT registerClassObject(REFCLSID clsid, IUnknown *object, DWORD *cookie)
{
    return detail::inMultithreadedApartment([&] {
        const HRESULT hr =
            CoRegisterClassObject(clsid, object, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, cookie);
        // The apartment, and with it the registration, then outlives the
        // thread that made it, for the rest of the process.
        static std::once_flag kept;
        if (SUCCEEDED(hr))
            std::call_once(kept, [] {
                CO_MTA_USAGE_COOKIE usage{};
                CoIncrementMTAUsage(&usage);
            });
        return hr;
    });
}

inline HRESULT revokeClassObject(DWORD cookie)
{
    return detail::inMultithreadedApartment([&] { return CoRevokeClassObject(cookie); });
}
#else
inline HRESULT registerClassObject(REFCLSID clsid, IUnknown *object, DWORD *cookie)
{
    return CoRegisterClassObject(clsid, object, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, cookie);
}

inline HRESULT revokeClassObject(DWORD cookie)
{
    return CoRevokeClassObject(cookie);
}
#endif

} // namespace gpiplatform
