// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The library's entry points as an in-process COM server. Not installed: a
// host reaches them through COM (CoCreateInstance), and the public headers
// keep to Qt's types.
#pragma once

#include "gpisimglobal.h"
#include "platform/win32.h"

extern "C" GPISIM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID *out);
extern "C" GPISIM_EXPORT HRESULT DllCanUnloadNow();
