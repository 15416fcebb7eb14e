// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// MultiByteToWideChar for the two code pages the system reads: Windows-1252 as
// the fixed ANSI code page (never the locale's) and UTF-8.
#include "platform/port/api.h"

#include <cstring>

namespace {

// 0x80..0x9F of Windows-1252; the five bytes it leaves undefined map to the C1
// controls of the same value, as Windows' table does. Elsewhere byte == code point.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes through the caller's buffer when there is one, else only counts, so the
// sizing call and the converting call share one decoder.
class Output
{
public:
    Output(LPWSTR buffer, int capacity) : m_buffer(buffer), m_capacity(capacity) {}
    bool put(char16_t c)
    {
        if (m_buffer) {
            if (m_count >= m_capacity)
                return false;
            m_buffer[m_count] = c;
        }
        ++m_count;
        return true;
    }
    int count() const { return m_count; }

private:
    LPWSTR m_buffer;
    int m_capacity;
    int m_count = 0;
};

enum class Result
{
    Ok,
    Overflow,
    Invalid
};

Result decode1252(const unsigned char *src, int len, Output &out)
{
    for (int i = 0; i < len; ++i) {
        const unsigned char b = src[i];
        if (!out.put(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t(b)))
            return Result::Overflow;
    }
    return Result::Ok;
}

// Continuation bytes a lead byte announces; 0 for bytes that cannot lead.
int trailCount(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 2;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 3;
    return 0;
}

// Decodes one sequence and returns the bytes it takes. An invalid sequence
// takes what Windows' decoder takes for one U+FFFD: its lead, the first
// continuation too when that already makes the value impossible (overlong,
// surrogate, beyond U+10FFFF), and the whole rest of the input when the
// input ends before the sequence would.
int utf8Sequence(const unsigned char *src, int len, char32_t &cp, bool &valid)
{
    const unsigned char lead = src[0];
    valid = false;
    if (lead < 0x80) {
        cp = lead;
        valid = true;
        return 1;
    }
    const int trail = trailCount(lead);
    if (trail == 0)
        return 1;
    if (trail >= len)
        return len;
    cp = lead & (0x3F >> trail);
    for (int k = 1; k <= trail; ++k) {
        if ((src[k] & 0xC0) != 0x80)
            return k;
        cp = (cp << 6) | (src[k] & 0x3F);
        if (k == 1 && trail == 2 && (cp < 0x20 || (cp >= 0x360 && cp <= 0x37F)))
            return 2;
        if (k == 1 && trail == 3 && (cp < 0x10 || cp >= 0x110))
            return 2;
    }
    valid = true;
    return trail + 1;
}

Result decodeUtf8(const unsigned char *src, int len, bool strict, Output &out)
{
    for (int i = 0; i < len;) {
        char32_t cp = 0;
        bool valid = false;
        i += utf8Sequence(src + i, len - i, cp, valid);
        if (!valid) {
            if (strict)
                return Result::Invalid;
            cp = 0xFFFD;
        }
        bool ok;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            ok = out.put(char16_t(0xD800 + (cp >> 10))) && out.put(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            ok = out.put(char16_t(cp));
        }
        if (!ok)
            return Result::Overflow;
    }
    return Result::Ok;
}

int fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

} // namespace

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar)
{
    if (!lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 || (cchWideChar && !lpWideCharStr))
        return fail(ERROR_INVALID_PARAMETER);
    const bool utf8 = CodePage == CP_UTF8;
    if (!utf8 && CodePage != CP_ACP && CodePage != 1252)
        return fail(ERROR_INVALID_PARAMETER);
    // Composition and glyph forms are not supported; the precomposed form is
    // the only one, so asking for it changes nothing.
    if (dwFlags & ~(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS))
        return fail(ERROR_INVALID_FLAGS);
    // A negative length means NUL-terminated, the NUL converted and counted too.
    const size_t length = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : size_t(cbMultiByte);
    if (length > size_t(INT32_MAX))
        return fail(ERROR_INVALID_PARAMETER);
    const auto *src = reinterpret_cast<const unsigned char *>(lpMultiByteStr);
    Output out(cchWideChar ? lpWideCharStr : nullptr, cchWideChar);
    const Result r = utf8 ? decodeUtf8(src, int(length), dwFlags & MB_ERR_INVALID_CHARS, out)
                          : decode1252(src, int(length), out);
    if (r == Result::Invalid)
        return fail(ERROR_NO_UNICODE_TRANSLATION);
    if (r == Result::Overflow)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    return out.count();
}
