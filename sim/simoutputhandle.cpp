// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "simoutputhandle.h"

#include "simserver.h"

// Reads and sets an output's raw value under the server's lock; the range and start come from the
// constant definition and need none.
HRESULT SimOutputHandle::GetValue(int *raw)
{
    if (!raw)
        return E_POINTER;
    const auto lock = m_server->lock();
    *raw = m_gpi->raw;
    return S_OK;
}

HRESULT SimOutputHandle::SetValue(int raw)
{
    QStringList changed;
    {
        const auto lock = m_server->lock();
        m_gpi->setRaw(raw, changed);
    }
    // Outside the lock's scope, so that the callback behind notify() runs without this lock held.
    m_server->notify(changed);
    return S_OK;
}

HRESULT SimOutputHandle::GetRange(int *minimum, int *maximum, int *start)
{
    if (!minimum || !maximum || !start)
        return E_POINTER;
    *minimum = m_gpi->definition.minimum;
    *maximum = m_gpi->definition.maximum;
    *start = m_gpi->definition.start;
    return S_OK;
}
