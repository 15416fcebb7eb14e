// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The port's BSTR functions and MultiByteToWideChar on arbitrary input. The
// input is a script of steps; every buffer handed to the port is a heap block
// of exactly the size the call is told, so that AddressSanitizer catches a
// read or a write past it.
#include "platform/port/stats.h"
#include "platform/win32.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_platform: %s\n", what);
    // Aborting is what the fuzzer records as a crash, together with the input at hand.
    std::abort();
}

void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

class Script
{
public:
    Script(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_pos >= m_size; }
    // Past the end every read gives 0, so a step begun on the last byte still runs to completion.
    uint8_t byte() { return atEnd() ? 0 : m_data[m_pos++]; }
    // Up to `limit` bytes of the script as they are.
    std::vector<uint8_t> bytes(size_t limit)
    {
        const size_t count = std::min<size_t>(byte() % (limit + 1), m_size - m_pos);
        std::vector<uint8_t> out(m_data + m_pos, m_data + m_pos + count);
        m_pos += count;
        return out;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// `chars` may be null, and the characters are then expected to be zero. The comparison runs over
// `length`, not to the first NUL, so NULs inside the string count as characters.
void checkBstr(BSTR bstr, const OLECHAR *chars, UINT length)
{
    check(bstr != nullptr, "a BSTR is allocated");
    check(SysStringLen(bstr) == length, "SysStringLen is the length");
    check(SysStringByteLen(bstr) == length * sizeof(OLECHAR), "SysStringByteLen is twice that");
    uint32_t prefix = 0;
    // The byte length lies in the four bytes before the characters; memcpy reads it without
    // assuming any alignment.
    std::memcpy(&prefix, reinterpret_cast<const char *>(bstr) - sizeof prefix, sizeof prefix);
    check(prefix == length * sizeof(OLECHAR), "the prefix holds the byte length");
    check(bstr[length] == 0, "the characters are NUL-terminated");
    for (UINT i = 0; i < length; ++i)
        check(bstr[i] == (chars ? chars[i] : 0), "the characters are copied, or zero");
}

void bstrStep(Script &script)
{
    const std::vector<uint8_t> raw = script.bytes(64);
    // An odd last byte is dropped: 7 bytes make 3 characters.
    const size_t count = raw.size() / sizeof(OLECHAR);
    // Exactly `count` characters on the heap.
    std::unique_ptr<OLECHAR[]> chars(new OLECHAR[count ? count : 1]);
    if (count)
        std::memcpy(chars.get(), raw.data(), count * sizeof(OLECHAR));

    // With no characters the source is null, and the result must still be an allocated, empty
    // BSTR.
    BSTR copy = SysAllocStringLen(count ? chars.get() : nullptr, UINT(count));
    checkBstr(copy, count ? chars.get() : nullptr, UINT(count));

    // SysAllocString stops at the first NUL, which this buffer ends with.
    std::unique_ptr<OLECHAR[]> terminated(new OLECHAR[count + 1]);
    if (count)
        std::memcpy(terminated.get(), chars.get(), count * sizeof(OLECHAR));
    terminated[count] = 0;
    // The loop stops at `terminated[count]` at the latest. For the characters a, 0, b it gives 1,
    // while `copy` above keeps all 3.
    UINT untilNul = 0;
    while (terminated[untilNul])
        ++untilNul;
    BSTR string = SysAllocString(terminated.get());
    checkBstr(string, terminated.get(), untilNul);

    // A BSTR passes wherever a string goes: copying it gives the same.
    BSTR again = SysAllocStringLen(copy, SysStringLen(copy));
    checkBstr(again, chars.get(), UINT(count));

    SysFreeString(again);
    SysFreeString(string);
    SysFreeString(copy);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool validUtf8(const uint8_t *s, size_t n, std::vector<char32_t> &out)
{
    for (size_t i = 0; i < n;) {
        const uint8_t b = s[i];
        int trail = 0;
        char32_t cp = 0, min = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            // `min` is the smallest code point that needs this many bytes: C0 80 decodes to 0,
            // below 0x80, and is refused as overlong.
            trail = 1, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            trail = 2, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            trail = 3, cp = b & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // `i + trail` is the index of the last byte: E2 82 alone gives 0 + 2 >= 2 and is refused
        // before the loop reads beyond the input.
        if (i + size_t(trail) >= n)
            return false;
        for (int k = 1; k <= trail; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            // Each trailing byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out.push_back(cp);
        i += size_t(trail) + 1;
    }
    return true;
}

std::vector<char16_t> utf16(const std::vector<char32_t> &cps)
{
    std::vector<char16_t> out;
    for (char32_t cp : cps) {
        if (cp >= 0x10000) {
            // U+1D11E less 0x10000 is 0xD11E; its upper ten bits, 0x34, give 0xD834 and its lower
            // ten, 0x11E, give 0xDD1E.
            out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

// codePageStep() takes its index modulo 5 for both this table and the next, so that number has to
// follow a change in their size.
const UINT kCodePages[] = {CP_ACP, CP_UTF8, 1252, 437, 65000};
const DWORD kFlags[] = {0, MB_PRECOMPOSED, MB_ERR_INVALID_CHARS,
                        MB_PRECOMPOSED | MB_ERR_INVALID_CHARS, 0x2 /* MB_COMPOSITE */};

int convert(UINT codePage, DWORD flags, const char *src, int length, LPWSTR out, int capacity)
{
    // Set to a value none of the checks expects, so that an error code found afterwards comes from
    // this call and not from an earlier one.
    SetLastError(0xBADC0DE);
    return MultiByteToWideChar(codePage, flags, src, length, out, capacity);
}

void codePageStep(Script &script)
{
    const UINT codePage = kCodePages[script.byte() % 5];
    const DWORD flags = kFlags[script.byte() % 5];
    const bool terminated = script.byte() % 4 == 0;
    std::vector<uint8_t> raw = script.bytes(48);
    // With length -1 the conversion ends at the first NUL; an inner one would make `converted`
    // below too large.
    if (terminated)
        raw.erase(std::remove(raw.begin(), raw.end(), 0), raw.end());

    // Exactly the bytes, and the terminating NUL when the length is -1.
    const size_t blockSize = raw.size() + (terminated ? 1 : 0);
    std::unique_ptr<char[]> src(new char[blockSize ? blockSize : 1]);
    if (!raw.empty())
        std::memcpy(src.get(), raw.data(), raw.size());
    if (terminated)
        src[raw.size()] = '\0';
    const int length = terminated ? -1 : int(raw.size());
    const size_t converted = raw.size() + (terminated ? 1 : 0); // the NUL is converted too

    const bool knownPage = codePage == CP_ACP || codePage == CP_UTF8 || codePage == 1252;
    const bool knownFlags = (flags & ~DWORD(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) == 0;
    const int needed = convert(codePage, flags, src.get(), length, nullptr, 0);
    // The page and the length are judged before the flags: an unknown page with unknown flags has
    // to give ERROR_INVALID_PARAMETER.
    if (!knownPage || converted == 0) {
        check(needed == 0 && GetLastError() == ERROR_INVALID_PARAMETER, "bad call is refused");
        return;
    }
    if (!knownFlags) {
        check(needed == 0 && GetLastError() == ERROR_INVALID_FLAGS, "unknown flags are refused");
        return;
    }

    // Windows refuses any flag but MB_ERR_INVALID_CHARS for UTF-8; the port
    // lets MB_PRECOMPOSED through. Either is taken here.
    if (codePage == CP_UTF8 && (flags & MB_PRECOMPOSED) && needed == 0 &&
        GetLastError() == ERROR_INVALID_FLAGS)
        return;

    std::vector<char32_t> cps;
    // `converted` counts the terminating NUL, so `cps` ends with it just as the converted text
    // does.
    const bool valid = validUtf8(reinterpret_cast<const uint8_t *>(src.get()), converted, cps);
    if (codePage == CP_UTF8 && (flags & MB_ERR_INVALID_CHARS) && !valid) {
        check(needed == 0 && GetLastError() == ERROR_NO_UNICODE_TRANSLATION,
              "invalid UTF-8 is refused when asked to");
        return;
    }
    // Also holds for invalid UTF-8 without MB_ERR_INVALID_CHARS; what that decodes to is not
    // compared below.
    check(needed > 0, "the sizing call counts the characters");
    // CP_ACP is held to the same rules as 1252 here: one byte, one character.
    if (codePage != CP_UTF8)
        check(size_t(needed) == converted, "one character per byte");

    std::unique_ptr<WCHAR[]> out(new WCHAR[size_t(needed)]);
    const int written = convert(codePage, flags, src.get(), length, out.get(), needed);
    check(written == needed, "the converting call writes what the sizing call counted");
    if (codePage == CP_UTF8 && valid) {
        const std::vector<char16_t> expected = utf16(cps);
        check(expected.size() == size_t(written) &&
                  std::equal(expected.begin(), expected.end(), out.get()),
              "valid UTF-8 decodes to its characters");
    }
    if (codePage != CP_UTF8)
        for (size_t i = 0; i < converted; ++i) {
            const unsigned char b = static_cast<unsigned char>(src[i]);
            if (b < 0x80 || b >= 0xA0)
                check(out[i] == b, "Windows-1252 outside 0x80..0x9F is Latin-1");
        }

    // One character too few: nothing is written past the buffer and the
    // call says why.
    if (needed > 1) {
        // With a single character the shorter capacity would be 0, which asks for the size instead
        // of converting; hence the condition above.
        std::unique_ptr<WCHAR[]> shorter(new WCHAR[size_t(needed - 1)]);
        check(convert(codePage, flags, src.get(), length, shorter.get(), needed - 1) == 0 &&
                  GetLastError() == ERROR_INSUFFICIENT_BUFFER,
              "a short buffer is refused");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The count at the end is compared with this one instead of zero, so BSTRs alive before this
    // input do not matter.
    const long liveBefore = GpiPortLiveBstrs();
    Script script(data, size);
    check(SysStringLen(nullptr) == 0, "a null BSTR is empty");
    SysFreeString(nullptr);
    while (!script.atEnd()) {
        // Choosing the step consumes at least one byte per round, which is what brings the loop to
        // its end.
        if (script.byte() % 2)
            bstrStep(script);
        else
            codePageStep(script);
    }
    check(GpiPortLiveBstrs() == liveBefore, "every BSTR is freed");
    return 0;
}
