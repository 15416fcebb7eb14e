// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// What only the portable layer promises: its counters balance, waits wake only
// when they must, and closing a handle under a blocked wait is harmless.
#include "platform/port/stats.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The tests compare counter readings taken before and after a step, so objects that are already
// live do not matter. The two wait tests share one pattern: a second thread signals that it has
// started and then blocks, while the main thread sets or closes events and joins it before reading
// its results. This limit bounds waits that are expected to succeed, so it costs time only on
// failure.
const DWORD kLongMs = 10000;

TEST(PortCounters, BstrsAndHandlesBalance)
{
    const long bstrs = GpiPortLiveBstrs();
    BSTR a = SysAllocString(OLESTR("a"));
    // A null source still allocates, with room for three characters and a terminator, so it counts
    // like the copy above.
    BSTR b = SysAllocStringLen(nullptr, 3);
    EXPECT_EQ(GpiPortLiveBstrs(), bstrs + 2) << "two allocations";
    SysFreeString(a);
    SysFreeString(b);
    SysFreeString(nullptr);
    EXPECT_EQ(GpiPortLiveBstrs(), bstrs) << "every allocation freed, null frees nothing";

    const long handles = GpiPortOpenHandles();
    HANDLE created = CreateEventW(nullptr, FALSE, FALSE, OLESTR("gpi-port-test.count"));
    // The name already exists, so this yields a second handle to the same event; the counter
    // follows handles, not events.
    HANDLE again = CreateEventW(nullptr, FALSE, FALSE, OLESTR("gpi-port-test.count"));
    HANDLE opened = OpenEventW(SYNCHRONIZE, FALSE, OLESTR("gpi-port-test.count"));
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, OLESTR("gpi-port-test.none")), nullptr)
        << "a failed open is no handle";
    EXPECT_EQ(GpiPortOpenHandles(), handles + 3) << "each create and open is a handle";
    CloseHandle(created);
    CloseHandle(again);
    CloseHandle(opened);
    // Nothing is opened after the first close, so the old value cannot have been handed out again.
    EXPECT_FALSE(CloseHandle(opened)) << "closed twice";
    EXPECT_EQ(GpiPortOpenHandles(), handles)
        << "every handle closed, the second close counts nothing";
}

TEST(PortWaits, OtherEventsDoNotWakeAWait)
{
    HANDLE started = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE mine = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE other = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE otherManual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD result = 0;
    std::thread waiter([&] {
        SetEvent(started);
        result = WaitForSingleObject(mine, INFINITE);
    });
    ASSERT_EQ(WaitForSingleObject(started, kLongMs), WAIT_OBJECT_0) << "waiter started";
    // Gives the waiter time to block; correctness does not depend on it.
    EXPECT_EQ(WaitForSingleObject(other, 50), DWORD(WAIT_TIMEOUT)) << "nothing set yet";
    // Read after the timed wait above, so that whatever that wait added stays out of the
    // difference.
    const long before = GpiPortWaitWakeups();
    for (int i = 0; i < 100; ++i) {
        SetEvent(other);
        SetEvent(otherManual);
        // Each round makes the manual-reset event signalled anew, whereas the auto-reset one stays
        // set after the first round because no wait consumes it.
        ResetEvent(otherManual);
    }
    EXPECT_EQ(GpiPortWaitWakeups(), before) << "sets of events nobody waits on woke a wait";
    SetEvent(mine);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0) << "woken by its own event";
    // Zero is possible too: if the waiter had not blocked yet, it finds the event set and returns
    // without sleeping.
    EXPECT_LE(GpiPortWaitWakeups() - before, 1) << "one set, at most one wake-up";
    for (HANDLE h : {started, mine, other, otherManual})
        CloseHandle(h);
}

TEST(PortWaits, ClosingUnderABlockedWaitIsHarmless)
{
    HANDLE started = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE unnamed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE named = CreateEventW(nullptr, FALSE, FALSE, OLESTR("gpi-port-test.close"));
    // Opened before the first named handle is closed, so the name still resolves to the same
    // event.
    HANDLE second = OpenEventW(SYNCHRONIZE, FALSE, OLESTR("gpi-port-test.close"));
    DWORD unnamedResult = 0, namedResult = 0;
    std::thread waiter([&] {
        SetEvent(started);
        // No one sets this event, so the short limit is what ends the wait if the handle was still
        // open when it began.
        unnamedResult = WaitForSingleObject(unnamed, 100);
        namedResult = WaitForSingleObject(named, kLongMs);
    });
    ASSERT_EQ(WaitForSingleObject(started, kLongMs), WAIT_OBJECT_0) << "waiter started";
    EXPECT_TRUE(CloseHandle(unnamed)) << "closed under the wait";
    EXPECT_TRUE(CloseHandle(named)) << "closed under the wait";
    // The event lives on through the other handle and still releases the wait.
    EXPECT_TRUE(SetEvent(second)) << "set through the handle still open";
    waiter.join();
    // Each wait either saw its handle open or refused it; none crashed or hung.
    EXPECT_TRUE(unnamedResult == WAIT_TIMEOUT || unnamedResult == WAIT_FAILED) << unnamedResult;
    // A waiter that arrives here after the close is refused, even though the event itself is set.
    EXPECT_TRUE(namedResult == WAIT_OBJECT_0 || namedResult == WAIT_FAILED) << namedResult;
    CloseHandle(second);
    CloseHandle(started);
}

} // namespace
