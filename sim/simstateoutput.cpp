// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "simstateoutput.h"

#include "simserver.h"

HRESULT SimStateOutput::GetState(int *state)
{
    if (!state)
        return E_POINTER;
    const auto lock = m_server->lock();
    *state = m_gpi->state;
    return S_OK;
}

HRESULT SimStateOutput::SetState(int state)
{
    QStringList changed;
    {
        const auto lock = m_server->lock();
        // A state written during a pulse stands: the pulse does not end it.
        m_gpi->pulseEnd.reset();
        m_gpi->setOutputState(state, changed);
    }
    m_server->notify(changed);
    return S_OK;
}

HRESULT SimStateOutput::Pulse(int interval)
{
    // Checked before anything is touched, so a refused pulse changes and announces nothing; 0 is
    // accepted.
    if (interval < 0)
        return E_INVALIDARG;
    QStringList changed;
    {
        const auto lock = m_server->lock();
        m_server->startPulse(m_gpi, interval, changed);
    }
    m_server->notify(changed);
    return S_OK;
}
