// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// A library linked against the port, as the plug-in and a GPI server are.
#include "othershim.h"

#include "platform/win32.h"

extern "C" __attribute__((visibility("default"))) bool portUserReachesThePort()
{
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr || event == kOtherShimHandle)
        return false;
    const bool signalled = SetEvent(event) && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    return CloseHandle(event) == TRUE && signalled;
}
