// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Another library's Win32 shim, as a host process may load one: the same
// names as the port's, versioned under a node of its own, each returning a
// value that tells its callers whose function they reached.
#include "othershim.h"

extern "C" __attribute__((visibility("default"))) void *CreateEventW(void *, int, int,
                                                                     const char16_t *)
{
    return kOtherShimHandle;
}

extern "C" __attribute__((visibility("default"))) int CloseHandle(void *handle)
{
    return handle == kOtherShimHandle ? kOtherShimClosed : 0;
}
