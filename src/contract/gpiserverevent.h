// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The named event through which a GPI server that registers its enumerator's
// class in the process says so, so that GPI objects that found no server look
// again at once. A server that does not set it is still found, on the
// plug-in's next retry.
#pragma once

#include "platform/win32.h"

#include <cstddef>

namespace gpiserverevent {

inline constexpr char kName[] = "GPIEnumerator.ServerRegistered";

// The event, manual-reset: every waiter wakes, and each resets it. Null when
// it cannot be made.
inline HANDLE open()
{
    OLECHAR name[sizeof(kName)];
    for (std::size_t i = 0; i < sizeof(kName); ++i)
        name[i] = static_cast<OLECHAR>(kName[i]);
    HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, name);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// Sets the event for whoever waits on it; nobody may.
inline void announce()
{
    if (HANDLE handle = open()) {
        SetEvent(handle);
        CloseHandle(handle);
    }
}

} // namespace gpiserverevent
