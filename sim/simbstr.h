// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Strings across the COM boundary.
#pragma once

#include "platform/win32.h"

#include <QString>

// Null when out of memory.
inline BSTR simAllocBstr(const QString &text)
{
    return SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.utf16()), UINT(text.size()));
}

// The whole string, by its length; a null BSTR is the empty string.
inline QString simFromBstr(BSTR bstr)
{
    if (!bstr)
        return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bstr), int(SysStringLen(bstr)));
}

// Writes a copy of `text` to `out`.
inline HRESULT simOutBstr(const QString &text, BSTR *out)
{
    if (!out)
        return E_POINTER;
    *out = simAllocBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}
