// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "platform/win32.h"

#include <QString>

// The single owner of one BSTR: frees it when replaced or destroyed.
class OwnedBstr
{
public:
    // A server string longer than this is cut: no name or event name of a
    // real console comes near it, and a hostile length cannot exhaust memory.
    static constexpr UINT kMaxCopied = 4096;

    OwnedBstr() = default;
    // A failed allocation (out of memory) leaves the string null; nothing throws.
    explicit OwnedBstr(const QString &text)
        : m_bstr(SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.utf16()),
                                   static_cast<UINT>(text.size())))
    {}
    ~OwnedBstr() { SysFreeString(m_bstr); }
    OwnedBstr(const OwnedBstr &) = delete;
    OwnedBstr &operator=(const OwnedBstr &) = delete;

    BSTR get() const { return m_bstr; }
    bool isNull() const { return m_bstr == nullptr; }
    // Frees the held string and hands out the slot for a server to write into.
    BSTR *reset()
    {
        SysFreeString(m_bstr);
        m_bstr = nullptr;
        return &m_bstr;
    }
    // Forgets what a failing call left in the slot: not ours to read or free.
    void forget() { m_bstr = nullptr; }
    // Up to the first NUL within the string's length, never beyond it (the
    // server's terminator is not trusted); null gives a null QString.
    QString toQString() const { return toQString(m_bstr); }
    static QString toQString(BSTR bstr)
    {
        if (!bstr)
            return QString();
        const UINT length = qMin(SysStringLen(bstr), kMaxCopied);
        UINT end = 0;
        while (end < length && bstr[end] != 0)
            ++end;
        return QString(reinterpret_cast<const QChar *>(bstr), int(end));
    }

private:
    BSTR m_bstr = nullptr;
};
