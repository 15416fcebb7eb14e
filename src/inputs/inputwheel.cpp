// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/inputwheel.h"

#include "inputs/wraparound.h"

bool WheelProtocol::readSetUp(IGpiInputWheel &gpi, Reading &reading)
{
    int ignored = 0;
    return SUCCEEDED(GpiOutcome::call(
        "GetCounts", [&] { return gpi.GetCounts(&reading.first, &reading.second, &ignored); }));
}

void WheelProtocol::setUp(const Reading *reading, bool kept)
{
    if (!kept) {
        // A new GPI adds its whole counter difference to the position reached
        // so far; a kept one only what it moved since the last read.
        m_counted = reading != nullptr;
        m_last = Reading();
    }
    if (reading)
        count(*reading);
}

void WheelProtocol::changed(IGpiInputWheel &gpi, quint64 &reads)
{
    // A success that writes nothing moves nothing; a failed read changes
    // nothing, whatever it wrote.
    Reading read = m_last;
    int ignored = 0;
    if (FAILED(gpi.GetCounts(&read.first, &read.second, &ignored)))
        return;
    ++reads;
    count(read);
}

void WheelProtocol::count(const Reading &reading)
{
    const int before = m_position;
    if (m_counted)
        m_position = wrapAdd(m_position, wrapSub(wrapSub(reading.first, m_last.first),
                                                 wrapSub(reading.second, m_last.second)));
    m_counted = true;
    m_last = reading;
    if (m_position != before)
        m_changed();
}

CGPIInputWheel::CGPIInputWheel(QObject *parent) : CGPIBase(parent, GPIT_InputWheel) {}
