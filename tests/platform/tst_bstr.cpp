// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// OLE Automation strings, stated as Windows lays them out.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Reads the four bytes in front of the first character, where a BSTR keeps its length in bytes
// without the closing NUL. The pointer must be a live, non-null BSTR, since the read goes before
// it.
uint32_t lengthPrefix(BSTR b)
{
    uint32_t prefix;
    std::memcpy(&prefix, reinterpret_cast<const char *>(b) - sizeof(prefix), sizeof(prefix));
    return prefix;
}

TEST(Bstr, LaidOutAsOle)
{
    const struct
    {
        const char *name;
        const OLECHAR *source;
        // Counts characters, not bytes: 3 here makes a prefix of 6, as an OLECHAR takes two bytes.
        UINT length;
    } cases[] = {
        {"whole string", OLESTR("abc"), 3},
        {"prefix of a longer string", OLESTR("abcdef"), 2},
        {"embedded NUL", OLESTR("a\0b"), 3},
        {"empty", OLESTR(""), 0},
    };
    for (const auto &c : cases) {
        BSTR b = SysAllocStringLen(c.source, c.length);
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(lengthPrefix(b), c.length * sizeof(OLECHAR)) << c.name << ": byte length before";
        EXPECT_EQ(SysStringLen(b), c.length) << c.name;
        EXPECT_EQ(SysStringByteLen(b), c.length * sizeof(OLECHAR)) << c.name;
        // Compares by byte count because a string comparison would stop at the NUL in "a\0b" and
        // never look at the b.
        EXPECT_EQ(std::memcmp(b, c.source, c.length * sizeof(OLECHAR)), 0) << c.name << ": text";
        EXPECT_EQ(b[c.length], 0) << c.name << ": NUL after the characters";
        SysFreeString(b);
    }
}

TEST(Bstr, AllocStringStopsAtTheNul)
{
    BSTR b = SysAllocString(OLESTR("GPI 1"));
    ASSERT_NE(b, nullptr) << "allocated";
    EXPECT_EQ(SysStringLen(b), 5u) << "characters up to the NUL";
    EXPECT_EQ(lengthPrefix(b), 10u) << "byte length before";
    EXPECT_EQ(b[5], 0) << "NUL after the characters";
    SysFreeString(b);
}

// With no source only the length and the closing NUL are settled, so the four characters
// themselves are not checked.
TEST(Bstr, WithoutSourceReservesTheLength)
{
    BSTR b = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(b, nullptr) << "allocated";
    EXPECT_EQ(SysStringLen(b), 4u) << "the length asked for";
    EXPECT_EQ(b[4], 0) << "terminated even when the characters are not given";
    SysFreeString(b);
}

// Null stands for a string of no characters, so callers can measure or free it without a check.
TEST(Bstr, NullIsTheEmptyString)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr) << "no string from no source";
    EXPECT_EQ(SysStringLen(nullptr), 0u) << "null has no characters";
    EXPECT_EQ(SysStringByteLen(nullptr), 0u) << "null has no bytes";
    SysFreeString(nullptr); // a no-op
}

} // namespace
