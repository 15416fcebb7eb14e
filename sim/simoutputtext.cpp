// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "simoutputtext.h"

#include "simbstr.h"
#include "simserver.h"

// Gives a text display's size and writes to it: the text is decoded before the lock is taken, and
// changes are reported after it is released.
HRESULT SimOutputText::GetSize(int *lines, int *chars)
{
    if (!lines || !chars)
        return E_POINTER;
    *lines = m_gpi->definition.lines;
    *chars = m_gpi->definition.chars;
    return S_OK;
}

HRESULT SimOutputText::WriteText(int line, int pos, BSTR text)
{
    const QString characters = simFromBstr(text);
    QStringList changed;
    HRESULT hr;
    {
        const auto lock = m_server->lock();
        hr = m_gpi->write(line, pos, characters, changed);
    }
    // Rejected or unchanged text leaves the list empty, and notify() returns at once.
    m_server->notify(changed);
    return hr;
}
