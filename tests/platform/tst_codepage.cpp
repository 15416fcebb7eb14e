// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// MultiByteToWideChar, stated as Windows converts.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Matches none of the error codes expected below, so a call that leaves the last error alone can
// be told from one that sets it.
const DWORD kSentinel = 0xdeadbeef;
// Windows declares many error and wait codes as long; the DWORD casts keep
// the comparisons with GetLastError() and the wait results of one sign.

typedef std::basic_string<WCHAR> WString;

// One conversion that must succeed. The length counts input bytes, while the expected text counts
// UTF-16 units: the three bytes E2 82 AC make the single unit 20AC.
struct ConvertCase
{
    const char *name;
    UINT codePage;
    DWORD flags;
    const char *input;
    int inputLength;  // -1: NUL-terminated
    WString expected; // with the NUL when inputLength is -1
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of a dump of the struct's bytes.
void PrintTo(const ConvertCase &c, std::ostream *os)
{
    *os << c.name;
}

class Convert : public ::testing::TestWithParam<ConvertCase>
{
};

// Makes three calls on the same input: one for the size, one with ample room, and one with a
// buffer a single unit short. The first two must agree on the count.
TEST_P(Convert, SizesThenConverts)
{
    const ConvertCase &c = GetParam();
#ifdef _WIN32
    // CP_ACP follows the system's setting on Windows, and the expected text for bytes from 0x80 up
    // holds for code page 1252 alone. The UTF-8 cases run whatever that setting is.
    if (c.codePage == CP_ACP && GetACP() != 1252)
        GTEST_SKIP() << "the system's ANSI code page is not Windows-1252";
#endif
    SetLastError(kSentinel);
    // An output size of 0 asks how many units are needed and writes nothing. The count includes
    // the NUL only when the input length is -1: "GPI" gives 4 that way, but 3 when three bytes are
    // counted.
    const int needed = MultiByteToWideChar(c.codePage, c.flags, c.input, c.inputLength, nullptr, 0);
    EXPECT_EQ(needed, int(c.expected.size())) << "sizing call";
    EXPECT_EQ(GetLastError(), kSentinel) << "success leaves the last error alone";

    // A new case must fit in these 16 units, or the converting call fails.
    WCHAR buffer[16] = {};
    const int written =
        MultiByteToWideChar(c.codePage, c.flags, c.input, c.inputLength, buffer, 16);
    // Stops here on a wrong count, because the next line builds a string of that many units from
    // the buffer.
    ASSERT_EQ(written, int(c.expected.size())) << "converting call";
    EXPECT_EQ(WString(buffer, written), c.expected) << "converted text";

    // One unit short must leave a size of at least 1, since size 0 would turn this into another
    // sizing call that returns the needed length. A case with output therefore needs two or more
    // units.
    if (written > 0) {
        SetLastError(kSentinel);
        EXPECT_EQ(
            MultiByteToWideChar(c.codePage, c.flags, c.input, c.inputLength, buffer, written - 1),
            0)
            << "one character short";
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER)) << "one character short";
    }
}

// Builds the text from a list, so zeros inside it and at its end count towards its size, which a
// NUL-terminated literal would lose.
WString w(std::initializer_list<WCHAR> chars)
{
    return WString(chars);
}

// Some literals are split because a hex escape takes in every hex digit that follows: "\xff"
// directly before a b would be read as one longer escape. F0 9F 98 80 is U+1F600, which lies
// beyond one unit and becomes the pair D83D DE00. The case names also become test names, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    CodePages, Convert,
    ::testing::Values(
        ConvertCase{"AsciiTerminated", CP_ACP, 0, "GPI", -1, w({'G', 'P', 'I', 0})},
        ConvertCase{"AsciiCounted", CP_ACP, 0, "GPI 7", 3, w({'G', 'P', 'I'})},
        ConvertCase{"AnsiEuroAndAccent", CP_ACP, 0, "\x80\xe9", 2, w({0x20AC, 0x00E9})},
        ConvertCase{"AnsiPunctuation", CP_ACP, 0, "\x85\x91\x92\x9f", 4,
                    w({0x2026, 0x2018, 0x2019, 0x0178})},
        ConvertCase{"AnsiUndefinedBytesAreC1", CP_ACP, MB_ERR_INVALID_CHARS, "\x81\x8d\x8f\x90\x9d",
                    5, w({0x0081, 0x008D, 0x008F, 0x0090, 0x009D})},
        ConvertCase{"AnsiHighLatin1", CP_ACP, MB_PRECOMPOSED, "\xa0\xff", 2, w({0x00A0, 0x00FF})},
        ConvertCase{"AnsiEmbeddedNul", CP_ACP, 0, "a\0b", 3, w({'a', 0, 'b'})},
        ConvertCase{"Utf8ThreeBytes", CP_UTF8, 0, "\xe2\x82\xac", -1, w({0x20AC, 0})},
        ConvertCase{"Utf8SurrogatePair", CP_UTF8, 0,
                    "\xf0\x9f\x98\x80"
                    "x",
                    5, w({0xD83D, 0xDE00, 'x'})},
        ConvertCase{"Utf8InvalidByte", CP_UTF8, 0,
                    "a\xff"
                    "b",
                    3, w({'a', 0xFFFD, 'b'})},
        ConvertCase{"Utf8CutSequence", CP_UTF8, 0,
                    "\xe2\x82"
                    "A",
                    3, w({0xFFFD, 'A'})},
        ConvertCase{"Utf8EncodedSurrogate", CP_UTF8, 0, "\xed\xa0\x80", 3, w({0xFFFD, 0xFFFD})}),
    [](const ::testing::TestParamInfo<ConvertCase> &info) { return std::string(info.param.name); });

// Calls that must return 0 and say why through the last error. Each row is meant to break one
// rule, so that its error code can come from that rule alone.
TEST(CodePages, RefusedCalls)
{
    WCHAR buffer[8];
    const struct
    {
        const char *name;
        UINT codePage;
        DWORD flags;
        const char *input;
        int inputLength;
        WCHAR *output;
        int outputLength;
        DWORD error;
    } cases[] = {
        {"invalid UTF-8 when asked to refuse it", CP_UTF8, MB_ERR_INVALID_CHARS, "a\xff", 2, buffer,
         8, ERROR_NO_UNICODE_TRANSLATION},
        {"invalid UTF-8 refused while sizing", CP_UTF8, MB_ERR_INVALID_CHARS, "\xc0\xaf", 2,
         nullptr, 0, ERROR_NO_UNICODE_TRANSLATION},
        {"empty input", CP_ACP, 0, "", 0, buffer, 8, ERROR_INVALID_PARAMETER},
        {"null input", CP_ACP, 0, nullptr, -1, buffer, 8, ERROR_INVALID_PARAMETER},
        {"null output with a size", CP_ACP, 0, "a", 1, nullptr, 8, ERROR_INVALID_PARAMETER},
        {"negative output size", CP_ACP, 0, "a", 1, buffer, -1, ERROR_INVALID_PARAMETER},
        {"unknown code page", 12345, 0, "a", 1, buffer, 8, ERROR_INVALID_PARAMETER},
        {"unknown flag", CP_ACP, 0x100, "a", 1, buffer, 8, ERROR_INVALID_FLAGS},
    };
    for (const auto &c : cases) {
        // Reset for every row, so an error left by the row before cannot pass for this one's.
        SetLastError(kSentinel);
        EXPECT_EQ(MultiByteToWideChar(c.codePage, c.flags, c.input, c.inputLength, c.output,
                                      c.outputLength),
                  0)
            << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
}

// A buffer that ends inside a surrogate pair is too short: Windows hands out
// no half character.
TEST(CodePages, BufferEndingInsideASurrogatePairIsTooShort)
{
    // The five input bytes need three units, one for x and two for the pair, so two units of room
    // end between the halves.
    WCHAR buffer[2] = {};
    SetLastError(kSentinel);
    const int written = MultiByteToWideChar(CP_UTF8, 0, "x\xf0\x9f\x98\x80", 5, buffer, 2);
#ifdef _WIN32
    // Wine's ntdll exports this function and Windows' own does not, so finding it tells the two
    // apart.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) {
        // A known Wine gap, checked rather than skipped: the day Wine agrees
        // with Windows this fails, and the gap goes.
        EXPECT_EQ(written, 2) << "Wine no longer hands out half a pair: remove this known gap";
        return;
    }
#endif
    // The x alone would have fitted, yet the result is 0 and not 1: a short buffer fails the whole
    // call.
    EXPECT_EQ(written, 0) << "one character short";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER)) << "one character short";
}

} // namespace
