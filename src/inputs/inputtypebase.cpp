// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/inputtypebase.h"

#include "core/ownedbstr.h"
#include "defaults/gpidefaultinput.h"
#include "inputs/wraparound.h"

namespace {

// More transitions than this between two reads are not replayed one by one.
constexpr unsigned int kMaxReplay = 10;

} // namespace

ComPtr<IVelInputGPI> StateProtocol::fallback()
{
    void *fallback = nullptr;
    if (FAILED(CGPIDefaultInput::Create(nullptr, &fallback)))
        return {};
    return ComPtr<IVelInputGPI>::adopt(static_cast<IVelInputGPI *>(fallback));
}

GpiEvents StateProtocol::open(const QString &name, IVelInputGPI &gpi)
{
    OwnedBstr first;
    OwnedBstr second;
    // Names that come with a failure code are not the plug-in's.
    if (FAILED(GpiOutcome::call(
            "GetEventNames", [&] { return gpi.GetEventNames(first.reset(), second.reset()); }))) {
        first.forget();
        second.forget();
        return {};
    }
    return GpiEvents::open(name, first.toQString(), second.toQString());
}

bool StateProtocol::readSetUp(IVelInputGPI &gpi, Reading &reading)
{
    return SUCCEEDED(GpiOutcome::call("GetCounts", [&] {
        return gpi.GetCounts(&reading.first, &reading.second, &reading.state);
    }));
}

void StateProtocol::setUp(const Reading *reading, bool kept)
{
    if (reading) {
        m_seen(wrapAdd(reading->first, reading->second), false);
        baseline(*reading);
    } else if (!kept)
        m_counted = false;
}

void StateProtocol::changed(IVelInputGPI &gpi, quint64 &reads)
{
    // A failed read changes nothing, whatever it wrote; so does a success
    // that writes nothing.
    Reading read = m_last;
    if (FAILED(gpi.GetCounts(&read.first, &read.second, &read.state)))
        return;
    ++reads;
    if (!m_counted) {
        // Counts never seen before are a baseline, not transitions.
        m_seen(wrapAdd(read.first, read.second), false);
        baseline(read);
        return;
    }
    const auto transitions = static_cast<unsigned int>(
        wrapAdd(wrapSub(read.first, m_last.first), wrapSub(read.second, m_last.second)));
    if (transitions != 0 || read.state != m_last.state)
        m_seen(wrapAdd(read.first, read.second), true);
    if (transitions > kMaxReplay) {
        // Too many, or the counters went back: only the reported state counts.
        baseline(read);
        return;
    }
    for (unsigned int i = 0; i < transitions; ++i) {
        m_last.state = m_last.state == 0 ? 1 : 0;
        updateState(m_last.state);
    }
    m_last = read;
}

void StateProtocol::baseline(const Reading &reading)
{
    m_counted = true;
    m_last = reading;
    updateState(reading.state);
}

void StateProtocol::updateState(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    m_changed();
}

CGPIInputTypeBase::CGPIInputTypeBase(QObject *parent, GpiType type) : CGPIBase(parent, type) {}
