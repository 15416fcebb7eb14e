// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The named-event namespace, stated as Windows behaves.
#include "platform/win32.h"

#include <gtest/gtest.h>

namespace {

// Checks how events are shared by name: creating or opening a name again gives another handle to
// the same event, and the name lasts until its last handle is closed. The tests tell a shared
// event from a new one by setting it through one handle and looking through the other, and by the
// last error, which reports on success too whether the name existed. For that reason kSentinel is
// stored just before the call in question. Each test uses names of its own, so that no handle
// elsewhere keeps one alive.
const DWORD kSentinel = 0xdeadbeef;
// Windows declares many error and wait codes as long; the DWORD casts keep
// the comparisons with GetLastError() and the wait results of one sign.

bool isSignalled(HANDLE h)
{
    // The wait resets an auto-reset event, so asking changes the answer to the next question; a
    // manual-reset event can be asked repeatedly.
    return WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
}

TEST(NamedEvents, CreatingAnExistingNameOpensTheSameEvent)
{
    SetLastError(kSentinel);
    HANDLE first = CreateEventW(nullptr, FALSE, FALSE, OLESTR("gpi-platform-test.same"));
    ASSERT_NE(first, nullptr) << "created";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS)) << "a new name clears the last error";

    SetLastError(kSentinel);
    // Type and initial state are both the opposite of the first call's, so the checks below show
    // whether the new arguments were wrongly applied.
    HANDLE second = CreateEventW(nullptr, TRUE, TRUE, OLESTR("gpi-platform-test.same"));
    ASSERT_NE(second, nullptr) << "creating an existing name succeeds";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS)) << "and says the name existed";
    EXPECT_NE(second, first) << "a new handle to the event";
    EXPECT_FALSE(isSignalled(first)) << "the existing event keeps its state, not the new arguments";

    EXPECT_TRUE(SetEvent(second)) << "SetEvent";
    EXPECT_TRUE(isSignalled(first)) << "set through one handle, seen through the other";
    // Had the TRUE for manual reset taken effect, the event would still be signalled here.
    EXPECT_FALSE(isSignalled(second)) << "still auto-reset: the first wait consumed it";
    CloseHandle(first);
    CloseHandle(second);
}

TEST(NamedEvents, NamesAreCaseSensitive)
{
    HANDLE lower = CreateEventW(nullptr, TRUE, FALSE, OLESTR("gpi-platform-test.case"));
    // Stored after the first creation, so the code checked below comes from creating the
    // upper-case name.
    SetLastError(kSentinel);
    HANDLE upper = CreateEventW(nullptr, TRUE, FALSE, OLESTR("GPI-PLATFORM-TEST.CASE"));
    ASSERT_TRUE(lower && upper) << "both created";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS)) << "a name differing in case is another name";
    // lower is manual-reset and stays set, so a shared event would be seen as signalled through
    // upper.
    SetEvent(lower);
    EXPECT_FALSE(isSignalled(upper)) << "two distinct events";
    SetLastError(kSentinel);
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, OLESTR("Gpi-Platform-Test.Case")), nullptr)
        << "a third spelling names no event";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND)) << "a third spelling names no event";
    CloseHandle(lower);
    CloseHandle(upper);
}

TEST(NamedEvents, OpenEventSharesTheEvent)
{
    HANDLE created = CreateEventW(nullptr, TRUE, FALSE, OLESTR("gpi-platform-test.open"));
    ASSERT_NE(created, nullptr) << "created";
    HANDLE opened = OpenEventW(SYNCHRONIZE, TRUE, OLESTR("gpi-platform-test.open"));
    ASSERT_NE(opened, nullptr) << "opened by name";
    EXPECT_NE(opened, created) << "a handle of its own";
    SetEvent(created);
    EXPECT_TRUE(isSignalled(opened)) << "set through one handle, seen through the other";
    CloseHandle(created);
    CloseHandle(opened);
}

TEST(NamedEvents, ANameVanishesWithItsLastHandle)
{
    const OLECHAR *name = OLESTR("gpi-platform-test.vanish");
    // Signalled from the start, so that the surviving handle can be shown to keep the state as
    // well as the name.
    HANDLE created = CreateEventW(nullptr, TRUE, TRUE, name);
    HANDLE opened = OpenEventW(SYNCHRONIZE, FALSE, name);
    ASSERT_TRUE(created && opened) << "created and opened";
    CloseHandle(created);
    // The creating handle is closed by now; the name hangs on the one from OpenEventW alone.
    HANDLE again = OpenEventW(SYNCHRONIZE, FALSE, name);
    EXPECT_NE(again, nullptr) << "one handle still open keeps the name";
    EXPECT_TRUE(isSignalled(again)) << "and the event's state";
    CloseHandle(again);
    CloseHandle(opened);

    SetLastError(kSentinel);
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, name), nullptr) << "all handles closed";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND)) << "all handles closed";
    SetLastError(kSentinel);
    // Created clear, while the old event was left signalled, so the check below can tell the two
    // apart.
    HANDLE fresh = CreateEventW(nullptr, TRUE, FALSE, name);
    ASSERT_NE(fresh, nullptr) << "created again";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS)) << "the name is free again";
    EXPECT_FALSE(isSignalled(fresh)) << "a new event, not the old one";
    CloseHandle(fresh);
}

TEST(NamedEvents, EmptyNameCreatesAnUnnamedEvent)
{
    SetLastError(kSentinel);
    HANDLE a = CreateEventW(nullptr, TRUE, FALSE, OLESTR(""));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS)) << "an empty name is no name";
    HANDLE b = CreateEventW(nullptr, TRUE, FALSE, OLESTR(""));
    ASSERT_TRUE(a && b) << "both created";
    // The second creation reports success like the first; had the empty string counted as a name,
    // this would be ERROR_ALREADY_EXISTS.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS)) << "no name to collide on";
    SetEvent(a);
    EXPECT_FALSE(isSignalled(b)) << "two distinct events";
    CloseHandle(a);
    CloseHandle(b);
}

TEST(NamedEvents, OpenEventOfNoEventFails)
{
    const struct
    {
        const char *name;
        const OLECHAR *eventName;
        // For the empty name the test asks only that the sentinel was replaced, and does not
        // settle on a code.
        DWORD error; // 0: any error
    } cases[] = {
        {"unknown", OLESTR("gpi-platform-test.nobody"), ERROR_FILE_NOT_FOUND},
        {"null", nullptr, ERROR_INVALID_PARAMETER},
        {"empty", OLESTR(""), 0},
    };
    for (const auto &c : cases) {
        SetLastError(kSentinel);
        EXPECT_EQ(OpenEventW(SYNCHRONIZE, TRUE, c.eventName), nullptr) << c.name;
        if (c.error)
            EXPECT_EQ(GetLastError(), c.error) << c.name;
        else
            EXPECT_NE(GetLastError(), kSentinel) << c.name << ": some error is set";
    }
}

} // namespace
