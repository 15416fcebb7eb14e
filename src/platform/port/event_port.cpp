// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Events and waits. One lock guards every event, so a wait on several events
// sees them all at one instant. As in the Windows kernel, SetEvent itself
// satisfies the blocked waits it can, in arrival order, and wakes exactly those
// threads: a wait never wakes to find its event taken by someone else. It wakes
// them once it has released the lock, so that a woken thread does not block
// again on that lock.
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

// What a blocked wait sleeps on, one per thread. The SetEvent that satisfies
// the wait wakes it after releasing the lock, when the wait may have returned
// already: a late wake-up then reaches the thread's next wait, which finds
// itself unsatisfied and sleeps on. So that such a wake-up never reaches freed
// memory, a Wake is never freed: a thread that ends hands its own on to a
// later thread.
struct Wake
{
    std::mutex mutex;
    std::condition_variable cv;
    bool signalled = false;
};

struct Waiter
{
    std::shared_ptr<Event> events[MAXIMUM_WAIT_OBJECTS];
    DWORD count = 0;
    bool waitAll = false;
    // Under g_mutex. A satisfied wait leaves only the queue of the event that
    // satisfied it; the waiting thread takes itself out of the others, whose
    // lines its own cache still holds, so that SetEvent touches no more than
    // it must before it wakes the thread.
    bool done = false;
    DWORD result = WAIT_FAILED;
    Wake *wake = nullptr;
};

struct Event
{
    bool manualReset = false;
    bool signalled = false;
    long handles = 0;
    std::u16string name;           // empty: unnamed
    std::vector<Waiter *> waiters; // in arrival order
};

// The threads that SetEvent satisfied, woken once the lock is released; as a
// rule one or none, so the first needs no allocation.
class WakeList
{
public:
    void add(Wake *wake)
    {
        if (!m_first)
            m_first = wake;
        else
            m_more.push_back(wake);
    }
    ~WakeList()
    {
        if (m_first)
            wake(*m_first);
        for (Wake *w : m_more)
            wake(*w);
    }

private:
    static void wake(Wake &w)
    {
        {
            std::lock_guard<std::mutex> lock(w.mutex);
            w.signalled = true;
        }
        w.cv.notify_one();
    }

    Wake *m_first = nullptr;
    std::vector<Wake *> m_more;
};

std::mutex g_mutex;
HandleTable<Event> g_handles;
std::map<std::u16string, std::weak_ptr<Event>> g_names;
std::atomic<long> g_wakeups{0};

// Never destroyed, like the Wakes it holds: a thread may end after the
// process's static destructors have run.
std::vector<Wake *> &g_freeWakes = *new std::vector<Wake *>;

thread_local DWORD t_lastError = ERROR_SUCCESS;

struct ThreadWake
{
    Wake *wake = nullptr;
    ~ThreadWake()
    {
        if (!wake)
            return;
        std::lock_guard<std::mutex> lock(g_mutex);
        g_freeWakes.push_back(wake);
    }
};
thread_local ThreadWake t_wake;

// The calling thread's Wake. Called with g_mutex held.
Wake *threadWake()
{
    if (!t_wake.wake) {
        if (g_freeWakes.empty()) {
            t_wake.wake = new Wake;
        } else {
            t_wake.wake = g_freeWakes.back();
            g_freeWakes.pop_back();
        }
    }
    return t_wake.wake;
}

// Checks the wait against the events' current state and, when it is satisfied,
// consumes the auto-reset events it takes. Called with g_mutex held.
bool trySatisfy(Waiter &w)
{
    if (w.waitAll) {
        for (DWORD i = 0; i < w.count; ++i)
            if (!w.events[i]->signalled)
                return false;
        for (DWORD i = 0; i < w.count; ++i)
            if (!w.events[i]->manualReset)
                w.events[i]->signalled = false;
        w.result = WAIT_OBJECT_0;
        return true;
    }
    for (DWORD i = 0; i < w.count; ++i) {
        Event &e = *w.events[i];
        if (e.signalled) {
            if (!e.manualReset)
                e.signalled = false;
            w.result = WAIT_OBJECT_0 + i;
            return true;
        }
    }
    return false;
}

void unlink(Waiter &w)
{
    for (DWORD i = 0; i < w.count; ++i) {
        auto &list = w.events[i]->waiters;
        list.erase(std::remove(list.begin(), list.end(), &w), list.end());
    }
}

void releaseWaiters(Event &e, WakeList &woken)
{
    auto &queue = e.waiters;
    for (size_t i = 0; i < queue.size() && e.signalled;) {
        Waiter &w = *queue[i];
        if (w.done || !trySatisfy(w)) {
            ++i;
            continue;
        }
        w.done = true;
        woken.add(w.wake);
        // The next waiter moves up to i.
        queue.erase(queue.begin() + std::ptrdiff_t(i));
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
    // Destroyed after the lock: wakes the satisfied threads.
    WakeList woken;
    std::lock_guard<std::mutex> lock(g_mutex);
    Event *event = g_handles.get(hEvent);
    if (!event)
        return invalidHandle();
    event->signalled = true;
    releaseWaiters(*event, woken);
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Event *event = g_handles.get(hEvent);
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
        if (w.waitAll && std::find(w.events, w.events + w.count, event) != w.events + w.count) {
            t_lastError = ERROR_INVALID_PARAMETER;
            return WAIT_FAILED;
        }
        w.events[w.count++] = std::move(event);
    }
    if (trySatisfy(w))
        return w.result;
    if (dwMilliseconds == 0)
        return WAIT_TIMEOUT;
    w.wake = threadWake();
    for (DWORD i = 0; i < w.count; ++i)
        w.events[i]->waiters.push_back(&w);
    lock.unlock();

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
    Wake &wake = *w.wake;
    const auto signalled = [&wake] { return wake.signalled; };
    for (;;) {
        std::unique_lock<std::mutex> sleep(wake.mutex);
        bool woken = true;
        if (dwMilliseconds == INFINITE)
            wake.cv.wait(sleep, signalled);
        else
            woken = wake.cv.wait_until(sleep, deadline, signalled);
        wake.signalled = false;
        sleep.unlock();
        g_wakeups.fetch_add(1, std::memory_order_relaxed);
        lock.lock();
        // Satisfied after the time-out, the wake-up still on its way goes to
        // this thread's next wait.
        if (w.done || !woken) {
            unlink(w);
            return w.done ? w.result : WAIT_TIMEOUT;
        }
        lock.unlock();
    }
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
