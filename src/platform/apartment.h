// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// What COM's apartments mean for finding a server: whether there are any,
// which failures of a creation say "not from this apartment", and whether
// what came back is a proxy rather than the server's own object. The port has
// no apartments: every object is the server's own, created on any thread.
#pragma once

#include "platform/win32.h"

#include <functional>

#ifdef _WIN32
#include <deque>
#include <mutex>
#include <thread>
#endif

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

// A single-threaded apartment of the process's own: one thread, started at
// the first use and kept for the rest of the process, that pumps its
// messages (an apartment-threaded server may rely on them: its windows, its
// timers) and runs the tasks posted to it in order. Needs no Qt, so that it
// serves a process without a QCoreApplication too.
class SingleThreadedApartment
{
public:
    // Null when the system refused the thread.
    static SingleThreadedApartment *instance()
    {
        // Never deleted: the apartment, and the libraries loaded in it, stay.
        static SingleThreadedApartment *const apartment = [] {
            auto *made = new SingleThreadedApartment;
            // Without its wake-up event the loop could not block: no apartment.
            if (!made->m_wake) {
                delete made;
                return static_cast<SingleThreadedApartment *>(nullptr);
            }
            try {
                std::thread([made] { made->loop(); }).detach();
            } catch (...) {
                delete made;
                return static_cast<SingleThreadedApartment *>(nullptr);
            }
            return made;
        }();
        return apartment;
    }

    void post(std::function<void()> task)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        SetEvent(m_wake);
    }

private:
    SingleThreadedApartment() : m_wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

    [[noreturn]] void loop()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        for (;;) {
            const DWORD woken =
                MsgWaitForMultipleObjectsEx(1, &m_wake, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            if (woken == WAIT_OBJECT_0 + 1) {
                MSG message;
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
                continue;
            }
            std::deque<std::function<void()>> tasks;
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                tasks.swap(m_tasks);
            }
            for (std::function<void()> &task : tasks)
                task();
        }
    }

    const HANDLE m_wake;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
};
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

class SingleThreadedApartment
{
public:
    static SingleThreadedApartment *instance() { return nullptr; }
    void post(std::function<void()>) {}
};
#endif

} // namespace gpiplatform
