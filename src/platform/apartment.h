// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// What COM's apartments mean for finding a server: whether there are any,
// which failures of a creation say "not from this apartment", and whether
// what came back is a proxy rather than the server's own object. The port has
// no apartments: every object is the server's own, created on any thread.
#pragma once

#include "platform/win32.h"

namespace gpiplatform {

#ifdef _WIN32
constexpr bool kHasApartments = true;

// A creation that failed for the apartment it was made from, not for the
// server: the class is registered in another apartment only (a class object
// registered by a thread of the process), the object lives in another
// apartment and its interface has no proxy to reach this one, or this thread
// has no apartment.
inline bool failsForApartment(HRESULT hr)
{
    switch (hr) {
    case REGDB_E_CLASSNOTREG:
    case E_NOINTERFACE:
    case REGDB_E_IIDNOTREG:
    case CO_E_NOTINITIALIZED:
    case RPC_E_WRONG_THREAD:
    case RPC_E_CHANGED_MODE:
        return true;
    default:
        return false;
    }
}

// COM's standard proxies implement IClientSecurity (the proxy manager does,
// on Windows and in Wine); an object of the server's own has no reason to.
inline bool isProxy(IUnknown *object)
{
    if (!object)
        return false;
    // {0000013D-0000-0000-C000-000000000046}
    static const IID iidClientSecurity = {
        0x0000013D, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    void *security = nullptr;
    if (FAILED(object->QueryInterface(iidClientSecurity, &security)) || !security)
        return false;
    static_cast<IUnknown *>(security)->Release();
    return true;
}
#else
constexpr bool kHasApartments = false;

inline bool failsForApartment(HRESULT)
{
    return false;
}

inline bool isProxy(IUnknown *)
{
    return false;
}
#endif

} // namespace gpiplatform
