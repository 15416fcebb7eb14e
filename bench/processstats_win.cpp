// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "processstats.h"

// windows.h first: the others need its types.
#include <windows.h>

#include <psapi.h>
#include <winternl.h>

#include <algorithm>
#include <vector>

namespace {

double fileTimeMs(const FILETIME &t)
{
    ULARGE_INTEGER v;
    v.LowPart = t.dwLowDateTime;
    v.HighPart = t.dwHighDateTime;
    return double(v.QuadPart) / 1e4; // 100 ns units
}

// The system's table of processes and their threads; each thread's record
// holds its count of context switches (the field the headers call Reserved3).
std::vector<char> processTable()
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ULONG needed = 0;
        const NTSTATUS status = NtQuerySystemInformation(SystemProcessInformation, buffer.data(),
                                                         ULONG(buffer.size()), &needed);
        if (NT_SUCCESS(status))
            return buffer;
        if (status != NTSTATUS(0xC0000004L)) // STATUS_INFO_LENGTH_MISMATCH
            return {};
        buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
    }
}

// Threads' switches of this process, all of them or one only (a thread id);
// not counted when the process's threads together show none, which a
// process that has run threads cannot have: the system does not count them.
ProcessStats::Switches switchesOf(DWORD onlyThread, DWORD exceptThread)
{
    ProcessStats::Switches result;
    result.counted = false;
    const std::vector<char> table = processTable();
    const DWORD self = GetCurrentProcessId();
    size_t offset = 0;
    while (offset + sizeof(SYSTEM_PROCESS_INFORMATION) <= table.size()) {
        const auto *process =
            reinterpret_cast<const SYSTEM_PROCESS_INFORMATION *>(table.data() + offset);
        if (DWORD(reinterpret_cast<ULONG_PTR>(process->UniqueProcessId)) == self) {
            // The threads' records follow the process's (whose declaration
            // in the headers stops short of them).
            const auto *threads = reinterpret_cast<const SYSTEM_THREAD_INFORMATION *>(process + 1);
            const size_t room = table.size() - offset - sizeof(*process);
            if (size_t(process->NumberOfThreads) * sizeof(*threads) > room)
                break;
            long all = 0;
            for (ULONG i = 0; i < process->NumberOfThreads; ++i) {
                const DWORD tid =
                    DWORD(reinterpret_cast<ULONG_PTR>(threads[i].ClientId.UniqueThread));
                const long switches = long(threads[i].Reserved3);
                all += switches;
                if ((onlyThread == 0 || tid == onlyThread) && tid != exceptThread)
                    result.voluntary += switches;
            }
            result.counted = all > 0;
            break;
        }
        if (process->NextEntryOffset == 0)
            break;
        offset += process->NextEntryOffset;
    }
    return result;
}

} // namespace

double ProcessStats::cpuMs()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return NAN;
    return fileTimeMs(kernel) + fileTimeMs(user);
}

double ProcessStats::rssKiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return NAN;
    return double(counters.WorkingSetSize) / 1024.0;
}

ProcessStats::Switches ProcessStats::otherThreadsSwitches()
{
    return switchesOf(0, GetCurrentThreadId());
}

ProcessStats::Switches ProcessStats::ownSwitches()
{
    return switchesOf(GetCurrentThreadId(), 0);
}

bool ProcessStats::portWakeups(long &count)
{
    count = 0;
    return false;
}
