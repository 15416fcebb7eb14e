// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// OLE's BSTR layout: a 32-bit byte count just before the characters and a
// terminating NUL after them, so a BSTR can be passed wherever a LPCWSTR goes.
#include "platform/port/api.h"
#include "platform/port/stats.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> g_liveBstrs{0};

uint32_t *prefixOf(BSTR bstr)
{
    return reinterpret_cast<uint32_t *>(reinterpret_cast<char *>(bstr) - sizeof(uint32_t));
}

size_t stringLength(const OLECHAR *psz)
{
    size_t n = 0;
    while (psz[n])
        ++n;
    return n;
}

} // namespace

BSTR SysAllocStringLen(const OLECHAR *strIn, UINT ui)
{
    // The byte count must fit the 32-bit prefix.
    if (ui > (UINT32_MAX - sizeof(uint32_t) - sizeof(OLECHAR)) / sizeof(OLECHAR))
        return nullptr;
    const size_t bytes = size_t(ui) * sizeof(OLECHAR);
    // calloc: without a source the characters read as NULs, never as garbage.
    void *block = std::calloc(1, sizeof(uint32_t) + bytes + sizeof(OLECHAR));
    if (!block)
        return nullptr;
    *static_cast<uint32_t *>(block) = static_cast<uint32_t>(bytes);
    BSTR bstr = reinterpret_cast<BSTR>(static_cast<char *>(block) + sizeof(uint32_t));
    if (strIn)
        std::memcpy(bstr, strIn, bytes);
    g_liveBstrs.fetch_add(1, std::memory_order_relaxed);
    return bstr;
}

BSTR SysAllocString(const OLECHAR *psz)
{
    if (!psz)
        return nullptr;
    const size_t n = stringLength(psz);
    if (n > UINT32_MAX)
        return nullptr;
    return SysAllocStringLen(psz, static_cast<UINT>(n));
}

void SysFreeString(BSTR bstrString)
{
    if (!bstrString)
        return;
    g_liveBstrs.fetch_sub(1, std::memory_order_relaxed);
    std::free(prefixOf(bstrString));
}

UINT SysStringByteLen(BSTR bstr)
{
    return bstr ? *prefixOf(bstr) : 0;
}

UINT SysStringLen(BSTR pbstr)
{
    return SysStringByteLen(pbstr) / sizeof(OLECHAR);
}

long GpiPortLiveBstrs(void)
{
    return g_liveBstrs.load(std::memory_order_relaxed);
}
