#pragma once

#include "platform/win32.h"

#include <QString>

// The single owner of one BSTR: frees it when replaced or destroyed.
class OwnedBstr
{
public:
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
    // Up to the first NUL, as the server's strings are read; null gives "".
    QString toQString() const { return toQString(m_bstr); }
    static QString toQString(BSTR bstr)
    {
        if (!bstr)
            return QString();
        return QString::fromUtf16(reinterpret_cast<const ushort *>(bstr));
    }

private:
    BSTR m_bstr = nullptr;
};
