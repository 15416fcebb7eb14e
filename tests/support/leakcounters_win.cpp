// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "leakcounters.h"

#include "platform/comobject.h"

#include <winternl.h>

#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

#include <cstdint>
#include <iterator>
#include <string>
#include <unordered_set>
#include <utility>

namespace {

// BSTRs come from the task allocator; a spy on it sees each one allocated and
// freed, and tells them from the system's other blocks (shell paths, cached
// for good) by the caller: OLE Automation's library. Blocks allocated before
// the first count are not tracked, so their frees are ignored too. Only with
// the BSTR cache off (OANOCACHE=1 before the process starts) does
// SysFreeString free at once. It lives as long as the process.
class AllocationSpy final : public ComResidentObject<ComInterface<IMallocSpy, IID_IMallocSpy>>
{
public:
    long live()
    {
        QMutexLocker lock(&m_mutex);
        return long(m_blocks.size());
    }

    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
    void *STDMETHODCALLTYPE PostAlloc(void *block) override
    {
        if (block && fromAutomation()) {
            QMutexLocker lock(&m_mutex);
            m_blocks.insert(block);
        }
        return block;
    }
    void *STDMETHODCALLTYPE PreFree(void *block, BOOL) override
    {
        forget(block);
        return block;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void *block, SIZE_T size, void **toRealloc, BOOL) override
    {
        forget(block);
        *toRealloc = block;
        return size;
    }
    void *STDMETHODCALLTYPE PostRealloc(void *block, BOOL spied) override
    {
        return spied ? PostAlloc(block) : block;
    }
    void *STDMETHODCALLTYPE PreGetSize(void *block, BOOL) override { return block; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T size, BOOL) override { return size; }
    void *STDMETHODCALLTYPE PreDidAlloc(void *block, BOOL) override { return block; }
    int STDMETHODCALLTYPE PostDidAlloc(void *, BOOL, int actual) override { return actual; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}

private:
    static bool fromAutomation()
    {
        static const std::pair<const char *, const char *> image = [] {
            const auto *base = reinterpret_cast<const char *>(GetModuleHandleW(L"oleaut32.dll"));
            if (!base)
                qFatal("LeakCounters: oleaut32.dll is not loaded");
            const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
            const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
            return std::pair(base, base + nt->OptionalHeader.SizeOfImage);
        }();
        void *frames[12];
        const USHORT count = CaptureStackBackTrace(1, USHORT(std::size(frames)), frames, nullptr);
        for (USHORT i = 0; i < count; ++i) {
            const auto *address = static_cast<const char *>(frames[i]);
            if (address >= image.first && address < image.second)
                return true;
        }
        return false;
    }

    void forget(void *block)
    {
        if (block) {
            QMutexLocker lock(&m_mutex);
            m_blocks.erase(block);
        }
    }

    QMutex m_mutex;
    std::unordered_set<void *> m_blocks;
};

AllocationSpy &spy()
{
    static AllocationSpy *const instance = [] {
        if (!qEnvironmentVariableIsSet("OANOCACHE"))
            qFatal("LeakCounters: set OANOCACHE=1 before the process starts, or freed BSTRs "
                   "stay cached and count as live");
        auto *created = new AllocationSpy;
        if (FAILED(CoRegisterMallocSpy(created)))
            qFatal("LeakCounters: CoRegisterMallocSpy failed");
        return created;
    }();
    return *instance;
}

using QueryObject = NTSTATUS(NTAPI *)(HANDLE, OBJECT_INFORMATION_CLASS, void *, ULONG, ULONG *);

QueryObject queryObject()
{
    static const auto query = reinterpret_cast<QueryObject>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    if (!query)
        qFatal("LeakCounters: ntdll has no NtQueryObject");
    return query;
}

constexpr NTSTATUS kBufferOverflow = NTSTATUS(0x80000005L);
constexpr NTSTATUS kInfoLengthMismatch = NTSTATUS(0xC0000004L);

// The UNICODE_STRING that starts both the type and the name information; a
// string too long for the buffer is reported as such.
enum class Query
{
    Failed,
    TooLong,
    Done
};
Query queryString(HANDLE handle, OBJECT_INFORMATION_CLASS what, std::wstring *text)
{
    std::uint64_t buffer[128];
    ULONG needed = 0;
    const NTSTATUS status = queryObject()(handle, what, buffer, ULONG(sizeof(buffer)), &needed);
    if (status == kBufferOverflow || status == kInfoLengthMismatch)
        return Query::TooLong;
    if (status < 0)
        return Query::Failed;
    const auto *string = reinterpret_cast<const UNICODE_STRING *>(buffer);
    text->assign(string->Buffer ? string->Buffer : L"", string->Length / sizeof(wchar_t));
    return Query::Done;
}

// A named event: only once the type is known is the name asked for, which
// may block on some other kinds of object.
bool isNamedEvent(HANDLE handle)
{
    std::wstring text;
    if (queryString(handle, ObjectTypeInformation, &text) != Query::Done || text != L"Event")
        return false;
    const Query name = queryString(handle, ObjectNameInformation, &text);
    return name == Query::TooLong || (name == Query::Done && !text.empty());
}

} // namespace

long LeakCounters::liveBstrs()
{
    return spy().live();
}

// Threads, files and the unnamed events of Qt's and the C++ runtime's locks
// (pooled, so their number grows with contention) are not the plug-in's to
// give back. The process's own handle values are probed: Wine's server can
// crash when the system-wide handle table is read while processes exit.
long LeakCounters::openHandles()
{
    // Handles are multiples of 4, allocated lowest free first: past a long
    // run of unused values there are none.
    constexpr ULONG_PTR kGiveUpAfter = 4096;
    long events = 0;
    ULONG_PTR unused = 0;
    for (ULONG_PTR value = 4; unused < kGiveUpAfter; value += 4) {
        const HANDLE handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        if (!GetHandleInformation(handle, &flags)) {
            ++unused;
            continue;
        }
        unused = 0;
        if (isNamedEvent(handle))
            ++events;
    }
    return events;
}

bool LeakCounters::countsUnnamedEvents()
{
    return false;
}
