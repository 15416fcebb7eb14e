// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// A library linked against the other shim.
#include "othershim.h"

extern "C" void *CreateEventW(void *, int, int, const char16_t *);
extern "C" int CloseHandle(void *);

extern "C" __attribute__((visibility("default"))) bool shimUserReachesItsShim()
{
    void *const handle = CreateEventW(nullptr, 1, 0, nullptr);
    return handle == kOtherShimHandle && CloseHandle(handle) == kOtherShimClosed;
}
