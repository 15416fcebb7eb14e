// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The one header through which the project reaches Win32 and COM. On Windows it
// is the system's own; elsewhere it declares the portable layer, which keeps
// Windows' names, types, values and observable behaviour for the subset used.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
// windows.h first: the others rely on what it declares.
#include <windows.h>

#include <objbase.h>
#include <oleauto.h>
#else
#include "platform/port/api.h"
#include "platform/port/types.h"
#endif
