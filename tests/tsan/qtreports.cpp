// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Leaves out ThreadSanitizer's reports of races that Qt's code has with
// itself. Qt is not instrumented: of its code the sanitizer sees only the
// calls into the C library (allocations, copies, descriptors), never the locks
// Qt takes around them, so two such calls on Qt's private data show as a race.
// A report is left out only when Qt's code made the access that frees or
// both accesses, and either one of the two stacks lies in Qt's libraries from
// top to bottom (Qt's bookkeeping in a thread of its own) or the race is Qt's
// freeing of a block that Qt's code allocated or whose last reference it
// dropped (see onlyQt). Any other race that Qt's code makes on both sides
// called from the project's (a QString shared between threads), a race the
// project's code makes itself, or one with a stack cut off, is reported as
// usual.
//
// The runtime asks __tsan::OnReport whether to drop each report; with gcc's
// shared runtime the call goes through the dynamic linker, so this library,
// preloaded, answers it.
#include <dlfcn.h>

#include <cstring>

extern "C" {
int __tsan_get_report_data(void *report, const char **description, int *count, int *stack_count,
                           int *mop_count, int *loc_count, int *mutex_count, int *thread_count,
                           int *unique_tid_count, void **sleep_trace, unsigned long trace_size)
    __attribute__((weak));
int __tsan_get_report_mop(void *report, unsigned long idx, int *tid, void **addr, int *size,
                          int *write, int *atomic, void **trace, unsigned long trace_size)
    __attribute__((weak));
int __tsan_get_report_loc(void *report, unsigned long idx, const char **type, void **addr,
                          void **start, unsigned long *size, int *tid, int *fd, int *suppressable,
                          void **trace, unsigned long trace_size) __attribute__((weak));
}

namespace {

// Deeper than any stack the suites make; a stack that fills it is cut off, and
// what was cut off cannot be shown to be Qt's.
constexpr unsigned long kFrames = 64;

const void *moduleOf(const void *pc)
{
    Dl_info info;
    return dladdr(pc, &info) ? info.dli_fbase : nullptr;
}

bool hasPrefix(const char *path, const char *prefix)
{
    const char *name = std::strrchr(path, '/');
    return std::strncmp(name ? name + 1 : path, prefix, std::strlen(prefix)) == 0;
}

enum class Owner
{
    Runtime,
    Qt,
    System,
    Other
};

// The sanitizer's runtime (the interceptors); Qt's libraries; the C library
// and the dynamic loader, which start threads and the program; or anything
// else: the project, the standard C++ library, a GPI server.
Owner ownerOf(const void *pc)
{
    static const void *runtime = moduleOf(reinterpret_cast<const void *>(&__tsan_get_report_mop));
    Dl_info info;
    if (!dladdr(pc, &info) || !info.dli_fname)
        return Owner::Other;
    if (info.dli_fbase == runtime)
        return Owner::Runtime;
    if (hasPrefix(info.dli_fname, "libQt5"))
        return Owner::Qt;
    if (hasPrefix(info.dli_fname, "libc.so") || hasPrefix(info.dli_fname, "ld-linux"))
        return Owner::System;
    return Owner::Other;
}

bool startsWith(const char *name, const char *prefix)
{
    return name && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// The runtime's interceptors of allocations and releases, by their symbols.
bool allocates(const char *symbol)
{
    return startsWith(symbol, "malloc") || startsWith(symbol, "calloc") ||
           startsWith(symbol, "realloc") || startsWith(symbol, "_Znw") ||
           startsWith(symbol, "_Zna");
}

// Freeing memory, or ending a lock or a condition that lives in it.
bool frees(const char *symbol)
{
    return startsWith(symbol, "free") || startsWith(symbol, "_Zdl") || startsWith(symbol, "_Zda") ||
           startsWith(symbol, "pthread_mutex_destroy") ||
           startsWith(symbol, "pthread_cond_destroy");
}

// Whether the first frame outside the runtime is Qt's.
bool firstFrameQt(void *const (&trace)[kFrames])
{
    for (const void *pc : trace) {
        if (!pc)
            return false;
        const Owner owner = ownerOf(pc);
        if (owner != Owner::Runtime)
            return owner == Owner::Qt;
    }
    return false;
}

// The function an interceptor stands for: the runtime names most of them
// "__interceptor_" and the function.
const char *interceptedName(const char *symbol)
{
    if (!symbol)
        return "";
    while (*symbol == '_' && !startsWith(symbol, "_Z"))
        ++symbol;
    return startsWith(symbol, "interceptor_") ? symbol + std::strlen("interceptor_") : symbol;
}

struct Access
{
    bool madeByQt = false;   // the first frame outside the runtime is Qt's
    bool allQt = false;      // and so is every other frame but the system's
    bool allocation = false; // of the block, by the runtime's allocator
    bool release = false;    // of the block: Qt's code without an interceptor
                             // on top is the sanitizer's own view of a free
    bool known = false;      // the sanitizer still had the stack
    bool atomic = false;
    void *addr = nullptr;
};

Access accessOf(void *report, unsigned long mop)
{
    int tid = 0, size = 0, write = 0, atomic = 0;
    void *addr = nullptr;
    void *trace[kFrames] = {};
    Access access;
    if (!__tsan_get_report_mop(report, mop, &tid, &addr, &size, &write, &atomic, trace, kFrames))
        return access;
    access.known = trace[0] != nullptr;
    access.atomic = atomic;
    access.addr = addr;
    bool first = true, other = false;
    const char *interceptor = nullptr;
    for (const void *pc : trace) {
        if (!pc)
            break;
        const Owner owner = ownerOf(pc);
        if (owner == Owner::Runtime) {
            Dl_info info;
            if (first && !interceptor && dladdr(pc, &info))
                interceptor = interceptedName(info.dli_sname);
            continue;
        }
        if (first)
            access.madeByQt = owner == Owner::Qt;
        first = false;
        other = other || owner == Owner::Other;
    }
    access.allQt = access.madeByQt && !other && !trace[kFrames - 1];
    access.allocation = allocates(interceptor);
    access.release = !interceptor || frees(interceptor);
    return access;
}

// Whether the memory raced on is a heap block that Qt's code allocated.
bool allocatedByQt(void *report, int locations)
{
    for (int i = 0; i < locations; ++i) {
        const char *type = nullptr;
        void *addr = nullptr, *start = nullptr;
        unsigned long size = 0;
        int tid = 0, fd = 0, suppressable = 0;
        void *trace[kFrames] = {};
        if (__tsan_get_report_loc &&
            __tsan_get_report_loc(report, (unsigned long)i, &type, &addr, &start, &size, &tid, &fd,
                                  &suppressable, trace, kFrames) &&
            type && std::strcmp(type, "heap") == 0)
            return firstFrameQt(trace);
    }
    return false;
}

bool onlyQt(void *report)
{
    const char *description = nullptr;
    int count = 0, stacks = 0, mops = 0, locations = 0, mutexes = 0, threads = 0, tids = 0;
    void *sleep[1] = {};
    if (!__tsan_get_report_data || !__tsan_get_report_mop ||
        !__tsan_get_report_data(report, &description, &count, &stacks, &mops, &locations, &mutexes,
                                &threads, &tids, sleep, 1))
        return false;
    const bool race = description && (std::strncmp(description, "data-race", 9) == 0 ||
                                      std::strcmp(description, "heap-use-after-free") == 0);
    if (!race || mops != 2)
        return false;
    const Access current = accessOf(report, 0);
    const Access previous = accessOf(report, 1);
    // Left out: Qt's own work on one side, in a thread that runs nothing but
    // Qt (its thread pool's or event loop's bookkeeping), against Qt's code on
    // the other; a block that Qt's code made and Qt's code freed, such as the
    // event of a queued signal, or the private data of a finished thread
    // whose last use is too old for the sanitizer to still know; and Qt
    // freeing implicitly shared data (the reference count is its first word)
    // after dropping the last reference in its own code, against an earlier
    // atomic drop of another reference: the count's own protocol, of which the
    // sanitizer sees only the half in the project's code. A known gap: a
    // copy's atomic increment racing with that free looks the same. Where the
    // project's code is on both stacks, if only by calling Qt, any other race
    // may be the project's and is reported.
    const bool releasedByQt = current.madeByQt && current.release && !current.atomic &&
                              previous.atomic && previous.addr == current.addr;
    return releasedByQt || (current.allQt && previous.madeByQt) ||
           (current.madeByQt && previous.allQt) ||
           (current.madeByQt && current.release && previous.madeByQt && previous.allocation) ||
           (current.madeByQt && current.release && !previous.known &&
            allocatedByQt(report, locations));
}

} // namespace

namespace __tsan {

struct ReportDesc;

bool OnReport(const ReportDesc *rep, bool suppressed)
{
    return suppressed || onlyQt(const_cast<ReportDesc *>(rep));
}

} // namespace __tsan
