// Events and waits. One lock guards every event, so a wait on several events
// sees them all at one instant. As in the Windows kernel, SetEvent itself
// satisfies the blocked waits it can, in arrival order, and wakes exactly those
// threads: a wait never wakes to find its event taken by someone else.
#include "platform/port/api.h"
#include "platform/port/handles.h"
#include "platform/port/stats.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Event;

struct Waiter
{
    std::vector<std::shared_ptr<Event>> events;
    bool waitAll = false;
    bool done = false;
    DWORD result = WAIT_FAILED;
    std::condition_variable wake;
};

struct Event
{
    bool manualReset = false;
    bool signalled = false;
    long handles = 0;
    std::u16string name;           // empty: unnamed
    std::vector<Waiter *> waiters; // in arrival order
};

std::mutex g_mutex;
HandleTable<Event> g_handles;
std::map<std::u16string, std::weak_ptr<Event>> g_names;
std::atomic<long> g_wakeups{0};

thread_local DWORD t_lastError = ERROR_SUCCESS;

// Checks the wait against the events' current state and, when it is satisfied,
// consumes the auto-reset events it takes. Called with g_mutex held.
bool trySatisfy(Waiter &w)
{
    if (w.waitAll) {
        for (const auto &e : w.events)
            if (!e->signalled)
                return false;
        for (const auto &e : w.events)
            if (!e->manualReset)
                e->signalled = false;
        w.result = WAIT_OBJECT_0;
        return true;
    }
    for (size_t i = 0; i < w.events.size(); ++i) {
        Event &e = *w.events[i];
        if (e.signalled) {
            if (!e.manualReset)
                e.signalled = false;
            w.result = WAIT_OBJECT_0 + DWORD(i);
            return true;
        }
    }
    return false;
}

void unlink(Waiter &w)
{
    for (const auto &e : w.events)
        e->waiters.erase(std::remove(e->waiters.begin(), e->waiters.end(), &w), e->waiters.end());
}

void releaseWaiters(Event &e)
{
    // Copy: satisfied waiters leave the list while it is walked.
    const std::vector<Waiter *> queue = e.waiters;
    for (Waiter *w : queue) {
        if (!e.signalled)
            break;
        if (w->done || !trySatisfy(*w))
            continue;
        w->done = true;
        unlink(*w);
        // Under the lock: once it is released the waiter may return and its
        // Waiter, which lives on its stack, is gone.
        w->wake.notify_one();
    }
}

HANDLE failWith(DWORD error)
{
    t_lastError = error;
    return nullptr;
}

BOOL invalidHandle()
{
    t_lastError = ERROR_INVALID_HANDLE;
    return FALSE;
}

HANDLE openHandle(const std::shared_ptr<Event> &event)
{
    HANDLE handle = g_handles.insert(event);
    if (handle)
        ++event->handles;
    return handle;
}

} // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Windows treats an empty name like no name.
    const bool named = lpName && lpName[0];
    if (named) {
        auto it = g_names.find(lpName);
        if (it != g_names.end()) {
            if (std::shared_ptr<Event> existing = it->second.lock()) {
                HANDLE handle = openHandle(existing);
                if (!handle)
                    return failWith(ERROR_NOT_ENOUGH_MEMORY);
                t_lastError = ERROR_ALREADY_EXISTS;
                return handle;
            }
        }
    }
    auto event = std::make_shared<Event>();
    event->manualReset = bManualReset != FALSE;
    event->signalled = bInitialState != FALSE;
    HANDLE handle = openHandle(event);
    if (!handle)
        return failWith(ERROR_NOT_ENOUGH_MEMORY);
    if (named) {
        event->name = lpName;
        g_names[event->name] = event;
    }
    t_lastError = ERROR_SUCCESS;
    return handle;
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR lpName)
{
    if (!lpName)
        return failWith(ERROR_INVALID_PARAMETER);
    // The empty name denotes the namespace itself, which is no event.
    if (!lpName[0])
        return failWith(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_names.find(lpName);
    std::shared_ptr<Event> event = it != g_names.end() ? it->second.lock() : nullptr;
    if (!event)
        return failWith(ERROR_FILE_NOT_FOUND);
    HANDLE handle = openHandle(event);
    return handle ? handle : failWith(ERROR_NOT_ENOUGH_MEMORY);
}

BOOL SetEvent(HANDLE hEvent)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::shared_ptr<Event> event = g_handles.find(hEvent);
    if (!event)
        return invalidHandle();
    event->signalled = true;
    releaseWaiters(*event);
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::shared_ptr<Event> event = g_handles.find(hEvent);
    if (!event)
        return invalidHandle();
    event->signalled = false;
    return TRUE;
}

BOOL CloseHandle(HANDLE hObject)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::shared_ptr<Event> event = g_handles.remove(hObject);
    if (!event)
        return invalidHandle();
    // The name goes with the last handle; a wait still blocked on the event
    // keeps the object itself alive through its own reference.
    if (--event->handles == 0 && !event->name.empty())
        g_names.erase(event->name);
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE *lpHandles, BOOL bWaitAll,
                             DWORD dwMilliseconds)
{
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return WAIT_FAILED;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
    Waiter w;
    w.waitAll = bWaitAll != FALSE;
    std::unique_lock<std::mutex> lock(g_mutex);
    for (DWORD i = 0; i < nCount; ++i) {
        std::shared_ptr<Event> event = g_handles.find(lpHandles[i]);
        if (!event) {
            t_lastError = ERROR_INVALID_HANDLE;
            return WAIT_FAILED;
        }
        // Windows refuses to wait for all of a set that names one object twice.
        if (w.waitAll && std::find(w.events.begin(), w.events.end(), event) != w.events.end()) {
            t_lastError = ERROR_INVALID_PARAMETER;
            return WAIT_FAILED;
        }
        w.events.push_back(std::move(event));
    }
    if (trySatisfy(w))
        return w.result;
    if (dwMilliseconds == 0)
        return WAIT_TIMEOUT;
    for (const auto &e : w.events)
        e->waiters.push_back(&w);
    while (!w.done) {
        if (dwMilliseconds == INFINITE) {
            w.wake.wait(lock);
        } else if (w.wake.wait_until(lock, deadline) == std::cv_status::timeout && !w.done) {
            g_wakeups.fetch_add(1, std::memory_order_relaxed);
            unlink(w);
            return WAIT_TIMEOUT;
        }
        g_wakeups.fetch_add(1, std::memory_order_relaxed);
    }
    return w.result;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

DWORD GetLastError(void)
{
    return t_lastError;
}

void SetLastError(DWORD dwErrCode)
{
    t_lastError = dwErrCode;
}

long GpiPortOpenHandles(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_handles.open();
}

long GpiPortWaitWakeups(void)
{
    return g_wakeups.load(std::memory_order_relaxed);
}
