// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

// What the other shim's functions return.
inline void *const kOtherShimHandle = reinterpret_cast<void *>(0x5117);
constexpr int kOtherShimClosed = 5117;

// Each user calls CreateEventW and CloseHandle as its own link resolved them
// and says whether it reached the library it was linked against.
extern "C" bool shimUserReachesItsShim();
extern "C" bool portUserReachesThePort();
