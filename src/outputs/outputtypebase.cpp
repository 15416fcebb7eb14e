// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "outputs/outputtypebase.h"

#include "core/gpipool.h"
#include "defaults/gpidefaultoutput.h"

struct CGPIOutputTypeBase::SetUp
{
    GpiRef<IVelOutputGPI> output;
    // The state to carry over in place of the one the held GPI reads.
    std::optional<int> carried;
    // The state the GPI was driven to.
    int state = 0;
    bool changed = false;
};

namespace {

void writeDetached(IVelOutputGPI *output, int state)
{
    int current = 0;
    GpiPool::call("GetState", [&] { return output->GetState(&current); });
    if (current != state)
        GpiPool::call("SetState", [&] { return output->SetState(state); });
}

} // namespace

CGPIOutputTypeBase::CGPIOutputTypeBase(QObject *parent, GpiType type)
    : CGPIBase(parent, type), m_latest(std::make_shared<std::shared_ptr<SetUp>>())
{}

CGPIOutputTypeBase::~CGPIOutputTypeBase() = default;

IVelOutputGPI *
CGPIOutputTypeBase::latestOutput(const std::shared_ptr<std::shared_ptr<SetUp>> &latest)
{
    return *latest ? (*latest)->output.get() : nullptr;
}

int CGPIOutputTypeBase::state() const
{
    if (m_heldState)
        return *m_heldState;
    int current = 0;
    if (m_output)
        m_output->GetState(&current);
    return current;
}

void CGPIOutputTypeBase::setState(const int &state)
{
    if (!writesHeld()) {
        m_setState = state;
        if (writeState(state))
            emit stateChanged();
        return;
    }
    if (state == this->state())
        return;
    m_heldState = state;
    const quint64 serial = ++m_heldSerial;
    holdWrite(
        HeldState,
        [this, state, serial] {
            m_setState = state;
            writeState(state);
            // Only the last held state was announced last.
            if (serial != m_heldSerial)
                return;
            m_heldState.reset();
            // QML was told of the write already; only a GPI that did not take
            // it changes what it reads.
            if (this->state() != state)
                emit stateChanged();
        },
        [latest = m_latest, state] {
            if (IVelOutputGPI *output = latestOutput(latest))
                writeDetached(output, state);
        });
    emit stateChanged();
}

void CGPIOutputTypeBase::pulse(int iTimeInterval)
{
    if (IVelOutputGPI *gpi = m_output.get()) {
        gpi->Pulse(iTimeInterval);
        m_pulsed = true;
    }
}

void CGPIOutputTypeBase::holdPulse(int iTimeInterval)
{
    holdWrite(
        HeldPulse, [this, iTimeInterval] { pulse(iTimeInterval); },
        [latest = m_latest, iTimeInterval] {
            if (IVelOutputGPI *output = latestOutput(latest))
                GpiPool::call("Pulse", [&] { return output->Pulse(iTimeInterval); });
        });
}

bool CGPIOutputTypeBase::writeState(int state)
{
    if (!m_output)
        return false;
    int current = 0;
    m_output->GetState(&current);
    if (state == current)
        return false;
    m_output->SetState(state);
    return true;
}

CGPIBase::Run CGPIOutputTypeBase::creation(const QString &name)
{
    auto setUp = std::make_shared<SetUp>();
    setUp->output = m_output;
    *m_latest = setUp;
    const bool again = looksUpAgain(name);
    // A pulse of ours may still run on the GPI left, which then reads the
    // pulse's state: a rename carries the state QML set instead, so that the
    // new GPI never latches a pulse.
    if (m_pulsed && !again)
        setUp->carried = m_setState;
    auto work = [gpis = connection(), setUp, name] {
        // Carried over so that a rename never changes what `state` reads.
        int saved = setUp->carried.value_or(0);
        if (setUp->output && !setUp->carried)
            GpiPool::call("GetState", [&] { return setUp->output->GetState(&saved); });
        setUp->state = saved;
        if (!name.isEmpty())
            setUp->output = gpis->lookup<IVelOutputGPI>(name, IID_IVelOutputGPI);
        if (!setUp->output) {
            void *fallback = nullptr;
            if (SUCCEEDED(CGPIDefaultOuptut::Create(nullptr, &fallback)) && fallback)
                setUp->output =
                    ComPtr<IVelOutputGPI>::adopt(static_cast<IVelOutputGPI *>(fallback));
        }
        if (!setUp->output)
            return;
        int current = 0;
        GpiOutcome::call("GetState", [&] { return setUp->output->GetState(&current); });
        if (saved == current)
            return;
        GpiPool::call("SetState", [&] { return setUp->output->SetState(saved); });
        setUp->changed = true;
    };
    return {work, [this, setUp, again] {
                m_output = setUp->output;
                // A retry leaves what QML set, and a pulse it made, as they are.
                if (!again) {
                    m_setState = setUp->state;
                    m_pulsed = false;
                }
                // A held state is announced by its own write.
                if (setUp->changed && !m_heldState)
                    emit stateChanged();
            }};
}
