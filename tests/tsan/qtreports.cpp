// Leaves out ThreadSanitizer's reports of races that Qt's code has with
// itself. Qt is not instrumented: of its code the sanitizer sees only the
// calls into the C library (allocations, copies, descriptors), never the locks
// Qt takes around them, so two such calls on Qt's private data show as a race.
// A report is left out only when every access of the race was made by code in
// one of Qt's libraries. A race in which the project's code, or Qt's header
// code compiled into it, makes an access is reported as usual.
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

const void *moduleOf(const void *pc)
{
    Dl_info info;
    return dladdr(pc, &info) ? info.dli_fbase : nullptr;
}

bool isQtModule(const void *pc)
{
    Dl_info info;
    if (!dladdr(pc, &info) || !info.dli_fname)
        return false;
    const char *name = std::strrchr(info.dli_fname, '/');
    return std::strncmp(name ? name + 1 : info.dli_fname, "libQt5", 6) == 0;
}

// Whether the code that made an access, the first frame outside the
// sanitizer's runtime (which holds the interceptors), lies in Qt.
bool madeByQt(void *const (&trace)[16])
{
    const void *runtime = moduleOf(reinterpret_cast<const void *>(&__tsan_get_report_mop));
    for (const void *pc : trace) {
        if (!pc)
            return false;
        if (moduleOf(pc) != runtime)
            return isQtModule(pc);
    }
    return false;
}

struct Access
{
    void *addr = nullptr;
    int write = 0;
    int atomic = 0;
    bool byQt = false;
    bool known = false; // the sanitizer still had the stack
};

Access accessOf(void *report, unsigned long mop)
{
    Access access;
    int tid = 0, size = 0;
    void *trace[16] = {};
    if (__tsan_get_report_mop(report, mop, &tid, &access.addr, &size, &access.write, &access.atomic,
                              trace, 16)) {
        access.known = trace[0] != nullptr;
        access.byQt = madeByQt(trace);
    }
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
        void *trace[16] = {};
        if (__tsan_get_report_loc &&
            __tsan_get_report_loc(report, (unsigned long)i, &type, &addr, &start, &size, &tid, &fd,
                                  &suppressable, trace, 16) &&
            type && std::strcmp(type, "heap") == 0)
            return madeByQt(trace);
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
    if (current.byQt && previous.byQt)
        return true;
    // Qt freeing its implicitly shared data (the reference count is its first
    // word) after dropping the last reference in its own code, while the
    // other access was an earlier atomic drop of another reference.
    const auto releasedByQt = [](const Access &free, const Access &drop) {
        return free.byQt && free.write && !free.atomic && drop.atomic && drop.addr == free.addr;
    };
    if (releasedByQt(current, previous) || releasedByQt(previous, current))
        return true;
    // Qt's code on a block of its own, against an access too old for the
    // sanitizer to still know its stack: Qt's private data, such as a
    // finished thread's wait condition.
    return current.byQt && !previous.known && allocatedByQt(report, locations);
}

} // namespace

namespace __tsan {

struct ReportDesc;

bool OnReport(const ReportDesc *rep, bool suppressed)
{
    return suppressed || onlyQt(const_cast<ReportDesc *>(rep));
}

} // namespace __tsan
