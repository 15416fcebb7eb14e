// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Events and waits, stated as Windows behaves.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives event objects through the Win32 calls and checks return values, last errors and the state
// each event is left in. A table of cases runs one wait on three events; the threaded tests add
// helper events that tell the main thread how far a waiter has come. Checking a state is itself a
// wait and uses up an auto-reset event, so the order of the checks matters. kSentinel is stored as
// the last error before a call that should fail, so that a leftover code cannot pass for the one
// the call had to set.
const DWORD kSentinel = 0xdeadbeef;
// Windows declares many error and wait codes as long; the DWORD casts keep
// the comparisons with GetLastError() and the wait results of one sign.
// Long enough never to expire on a loaded machine; a failure shows as a
// timeout result rather than a hung test.
const DWORD kLongMs = 10000;

// A made-up value no Windows handle table reaches.
HANDLE garbageHandle()
{
    // The constant goes through uintptr_t so that the integer has pointer width before it becomes
    // a handle.
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x0BADF00C));
}

// Waits with a zero time-out, so it does not block, but a signalled auto-reset event is reset by
// the question: asked twice after one set, it answers true and then false. A failed wait reads as
// false too.
bool isSignalled(HANDLE h)
{
    return WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
}

// One row of the wait table. Index i stands for the same event in manualReset, initial and after,
// and is also its position in the array waited on.
struct WaitCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and
    // alphanumeric.
    const char *name;
    BOOL manualReset[3];
    BOOL initial[3];
    // FALSE ends the wait on one signalled event, TRUE needs all three signalled at the same time.
    BOOL waitAll;
    // With waitAll FALSE a success is WAIT_OBJECT_0 plus the index of the event taken; the rows
    // with waitAll TRUE expect plain WAIT_OBJECT_0.
    DWORD expected;
    bool after[3]; // state of each event once the wait returned
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WaitCase; without it a failing case would be printed as raw bytes.
void PrintTo(const WaitCase &c, std::ostream *os)
{
    *os << c.name;
}

class WaitOnThree : public ::testing::TestWithParam<WaitCase>
{
};

// The events are set up front and the wait has a zero time-out, so the outcome is decided at once
// and no second thread is needed.
TEST_P(WaitOnThree, ReportsAndConsumesAsWindows)
{
    const WaitCase &c = GetParam();
    HANDLE events[3];
    for (int i = 0; i < 3; ++i) {
        // Unnamed, so that no state carries over from one row to the next.
        events[i] = CreateEventW(nullptr, c.manualReset[i], c.initial[i], nullptr);
        ASSERT_NE(events[i], nullptr) << "CreateEventW " << i;
    }
    EXPECT_EQ(WaitForMultipleObjects(3, events, c.waitAll, 0), c.expected) << "wait result";
    // Each event is asked once. The question may reset that event, but it does not touch the ones
    // still to be checked.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(isSignalled(events[i]), c.after[i])
            << "state of event " << i << " after the wait";
    for (HANDLE h : events)
        EXPECT_TRUE(CloseHandle(h)) << "closing an open handle";
}

// In LowestSignalledReported events 1 and 2 are set: the result is WAIT_OBJECT_0 + 1, event 1 is
// consumed and event 2 stays set. In WaitAllTakesEveryAutoReset all three are set: events 0 and 2
// are reset, while event 1, being manual-reset, stays. With event 1 clear, the wait for all times
// out and must leave 0 and 2 as they were.
INSTANTIATE_TEST_SUITE_P(Events, WaitOnThree,
                         ::testing::Values(WaitCase{"LowestSignalledReported",
                                                    {FALSE, FALSE, FALSE},
                                                    {FALSE, TRUE, TRUE},
                                                    FALSE,
                                                    WAIT_OBJECT_0 + 1,
                                                    {false, false, true}},
                                           WaitCase{"OnlyLastSignalled",
                                                    {FALSE, FALSE, FALSE},
                                                    {FALSE, FALSE, TRUE},
                                                    FALSE,
                                                    WAIT_OBJECT_0 + 2,
                                                    {false, false, false}},
                                           WaitCase{"AutoResetNotReportedStaysSet",
                                                    {FALSE, FALSE, FALSE},
                                                    {TRUE, FALSE, TRUE},
                                                    FALSE,
                                                    WAIT_OBJECT_0,
                                                    {false, false, true}},
                                           WaitCase{"ManualResetStaysSet",
                                                    {TRUE, FALSE, FALSE},
                                                    {TRUE, TRUE, FALSE},
                                                    FALSE,
                                                    WAIT_OBJECT_0,
                                                    {true, true, false}},
                                           WaitCase{"NoneSignalledTimesOut",
                                                    {TRUE, FALSE, FALSE},
                                                    {FALSE, FALSE, FALSE},
                                                    FALSE,
                                                    WAIT_TIMEOUT,
                                                    {false, false, false}},
                                           WaitCase{"WaitAllTakesEveryAutoReset",
                                                    {FALSE, TRUE, FALSE},
                                                    {TRUE, TRUE, TRUE},
                                                    TRUE,
                                                    WAIT_OBJECT_0,
                                                    {false, true, false}},
                                           WaitCase{"WaitAllIncompleteConsumesNothing",
                                                    {FALSE, FALSE, FALSE},
                                                    {TRUE, FALSE, TRUE},
                                                    TRUE,
                                                    WAIT_TIMEOUT,
                                                    {true, false, true}}),
                         [](const ::testing::TestParamInfo<WaitCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(Events, SetBeforeTheWaitReturnsAtOnce)
{
    HANDLE stop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE input = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(stop && input) << "events created";
    EXPECT_TRUE(SetEvent(stop)) << "SetEvent";
    // stop has index 0, so it is the one reported as WAIT_OBJECT_0.
    HANDLE both[2] = {stop, input};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, kLongMs), WAIT_OBJECT_0)
        << "a stop set before the wait must end it without blocking";
    EXPECT_FALSE(isSignalled(stop)) << "the reported auto-reset event is consumed";
    // The wait has already taken stop. Setting input and clearing it again leaves both events
    // clear, so the poll that follows can only time out.
    EXPECT_TRUE(SetEvent(input)) << "SetEvent";
    EXPECT_TRUE(ResetEvent(input)) << "ResetEvent";
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), DWORD(WAIT_TIMEOUT))
        << "ResetEvent clears";
    CloseHandle(stop);
    CloseHandle(input);
}

// started is set just before the waiter enters its wait and done just after it leaves, so the main
// thread can tell a blocked waiter from a released one.
TEST(Events, SetFromAnotherThreadWakesABlockedWait)
{
    HANDLE started = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE stop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE input = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(started && done && stop && input) << "events created";
    // A plain variable is enough: the waiter writes it before it ends and the main thread reads it
    // after join().
    DWORD result = 0;
    std::thread waiter([&] {
        HANDLE both[2] = {stop, input};
        SetEvent(started);
        // Without a time limit, an expired wait cannot be mistaken for a wake-up.
        result = WaitForMultipleObjects(2, both, FALSE, INFINITE);
        SetEvent(done);
    });
    EXPECT_EQ(WaitForSingleObject(started, kLongMs), WAIT_OBJECT_0) << "waiter started";
    // started comes before the wait itself, so these 50 ms also give the waiter time to block,
    // which is the case under test.
    EXPECT_EQ(WaitForSingleObject(done, 50), DWORD(WAIT_TIMEOUT))
        << "the wait returned before any set";
    EXPECT_TRUE(SetEvent(input)) << "SetEvent";
    EXPECT_EQ(WaitForSingleObject(done, kLongMs), WAIT_OBJECT_0) << "the set did not wake the wait";
    waiter.join();
    // input is the second handle in the array, hence index 1.
    EXPECT_EQ(result, WAIT_OBJECT_0 + 1) << "the waiter reports the event that was set";
    EXPECT_FALSE(isSignalled(input)) << "the waiter consumed the auto-reset event";
    for (HANDLE h : {started, done, stop, input})
        CloseHandle(h);
}

// Four threads wait for either input or stop. One set of input must let one through, and stop then
// ends the other three, so the counts have to come out as 1, 3 and 0.
TEST(Events, OneSetReleasesOneOfSeveralWaiters)
{
    HANDLE input = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // Manual-reset, so that it stays set until all the remaining waiters have seen it.
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Auto-reset, so that the main thread's successful wait clears it; a second waiter let through
    // by input would set it again and show up in the next check.
    HANDLE released = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(input && stop && released) << "events created";
    // Atomic because the four waiters count concurrently.
    std::atomic<int> byInput{0}, byStop{0}, failed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            HANDLE both[2] = {input, stop};
            const DWORD r = WaitForMultipleObjects(2, both, FALSE, kLongMs);
            if (r == WAIT_OBJECT_0) {
                ++byInput;
                SetEvent(released);
            } else if (r == WAIT_OBJECT_0 + 1) {
                ++byStop;
            } else {
                ++failed;
            }
        });
    }
    // Nothing has been set yet; the pause also lets the waiters block before the set.
    EXPECT_EQ(WaitForSingleObject(released, 50), DWORD(WAIT_TIMEOUT)) << "released before any set";
    EXPECT_TRUE(SetEvent(input)) << "SetEvent";
    EXPECT_EQ(WaitForSingleObject(released, kLongMs), WAIT_OBJECT_0) << "nobody released";
    EXPECT_EQ(WaitForSingleObject(released, 50), DWORD(WAIT_TIMEOUT)) << "one set released two";
    EXPECT_TRUE(SetEvent(stop)) << "a manual-reset event releases every waiter";
    for (std::thread &t : waiters)
        t.join();
    EXPECT_EQ(byInput, 1) << "waiters released by the one set";
    EXPECT_EQ(byStop, 3) << "waiters released by the stop";
    EXPECT_EQ(failed, 0) << "waits that failed or timed out";
    for (HANDLE h : {input, stop, released})
        CloseHandle(h);
}

// A wait satisfied by one of its events takes nothing from the others, even
// when they are set the moment it is released.
TEST(Events, ASatisfiedWaitLeavesItsOtherEventsAlone)
{
    HANDLE first = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE second = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE started = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(first && second && started) << "events created";
    // Where the two sets fall relative to the start of the wait varies from run to run, so many
    // rounds are made. A round has to begin with all three events clear, which the checks at the
    // end of the round before see to.
    for (int round = 0; round < 200; ++round) {
        // WAIT_OBJECT_0 is zero, so a start value of zero would look like the expected result.
        DWORD result = kSentinel;
        std::thread waiter([&] {
            HANDLE both[2] = {first, second};
            SetEvent(started);
            result = WaitForMultipleObjects(2, both, FALSE, kLongMs);
        });
        ASSERT_EQ(WaitForSingleObject(started, kLongMs), WAIT_OBJECT_0) << "the waiter started";
        // The order matters: with second set first, a blocked waiter could be released by it and
        // report index 1.
        SetEvent(first);
        SetEvent(second);
        waiter.join();
        // Set together before the wait began, both are signalled and the
        // lowest index wins; either way one event is taken and one is left.
        ASSERT_EQ(result, WAIT_OBJECT_0) << "round " << round;
        // This also resets second, so that the next round does not start with it set.
        ASSERT_TRUE(isSignalled(second)) << "round " << round << ": the second set was lost";
        ASSERT_FALSE(isSignalled(first)) << "round " << round << ": the first is consumed";
    }
    for (HANDLE h : {first, second, started})
        CloseHandle(h);
}

TEST(Events, FiniteTimeoutExpires)
{
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(e, nullptr) << "event created";
    // Unlike a zero time-out, 20 ms makes the wait really block before it gives up.
    EXPECT_EQ(WaitForSingleObject(e, 20), DWORD(WAIT_TIMEOUT)) << "nothing set within the time-out";
    CloseHandle(e);
}

TEST(Events, HandlesNotOpenAreRefused)
{
    // Created signalled, so a wait that still reached the event after the close would succeed and
    // not pass unnoticed.
    HANDLE closed = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    ASSERT_NE(closed, nullptr) << "event created";
    ASSERT_TRUE(CloseHandle(closed)) << "closing an open handle";
    const struct
    {
        const char *name;
        HANDLE handle;
    } cases[] = {{"closed", closed}, {"garbage", garbageHandle()}, {"null", nullptr}};
    for (const auto &c : cases) {
        // Stored anew before each call: all four set the same code, and a call that set none would
        // otherwise pass on its predecessor's.
        SetLastError(kSentinel);
        EXPECT_EQ(WaitForSingleObject(c.handle, 0), WAIT_FAILED) << c.name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << c.name << ": wait";
        SetLastError(kSentinel);
        EXPECT_FALSE(SetEvent(c.handle)) << c.name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << c.name << ": SetEvent";
        SetLastError(kSentinel);
        EXPECT_FALSE(ResetEvent(c.handle)) << c.name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << c.name << ": ResetEvent";
        SetLastError(kSentinel);
        EXPECT_FALSE(CloseHandle(c.handle)) << c.name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << c.name << ": CloseHandle";
    }
    // Signalled and first in the array, so a wait that stopped at the first usable event would
    // return WAIT_OBJECT_0 and miss the bad handle behind it.
    HANDLE valid = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE mixed[2] = {valid, garbageHandle()};
    SetLastError(kSentinel);
    EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_FAILED)
        << "one bad handle fails the whole wait, even with another signalled";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << "the bad handle is what is reported";
    CloseHandle(valid);
}

TEST(Events, WaitCountOutOfRangeIsInvalid)
{
    // One more than the limit, so that the call above the limit still gets an array full of open
    // handles and the count alone is wrong.
    HANDLE events[MAXIMUM_WAIT_OBJECTS + 1];
    for (HANDLE &h : events)
        h = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    SetLastError(kSentinel);
    EXPECT_EQ(WaitForMultipleObjects(0, events, FALSE, 0), WAIT_FAILED) << "count 0";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << "count 0";
    SetLastError(kSentinel);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, events, FALSE, 0), WAIT_FAILED)
        << "count above MAXIMUM_WAIT_OBJECTS";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << "count above MAXIMUM_WAIT_OBJECTS";
    // The events are all signalled, so the lowest index is reported.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, events, FALSE, 0), WAIT_OBJECT_0)
        << "MAXIMUM_WAIT_OBJECTS itself is allowed";
    for (HANDLE h : events)
        CloseHandle(h);
}

} // namespace
