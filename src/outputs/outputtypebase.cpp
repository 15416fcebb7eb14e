// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "outputs/outputtypebase.h"

#include "core/gpipool.h"
#include "defaults/gpidefaultoutput.h"

namespace {

struct SetUp
{
    GpiRef<IVelOutputGPI> output;
    bool changed = false;
    bool found = false;
};

} // namespace

CGPIOutputTypeBase::CGPIOutputTypeBase(QObject *parent, GpiType type) : CGPIBase(parent, type) {}

int CGPIOutputTypeBase::state() const
{
    if (m_heldState)
        return *m_heldState;
    int current = 0;
    if (m_output)
        m_output->GetState(&current);
    return current;
}

void CGPIOutputTypeBase::setAdoptState(bool adopt)
{
    if (m_adopt->exchange(adopt) != adopt)
        emit adoptStateChanged();
}

void CGPIOutputTypeBase::setState(const int &state)
{
    m_mayAdopt = false;
    if (!writesHeld()) {
        if (writeState(state))
            emit stateChanged();
        return;
    }
    if (state == this->state())
        return;
    m_heldState = state;
    holdWrite(HeldState, [this, state] {
        m_heldState.reset();
        writeState(state);
        // QML was told of the write already; only a GPI that did not take it
        // changes what it reads.
        if (this->state() != state)
            emit stateChanged();
    });
    emit stateChanged();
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
    const std::shared_ptr<std::atomic<bool>> adopt = m_mayAdopt ? m_adopt : nullptr;
    auto work = [gpis = connection(), setUp, name, adopt] {
        // Carried over so that a rename never changes what `state` reads.
        int saved = 0;
        if (setUp->output)
            GpiPool::call("GetState", [&] { return setUp->output->GetState(&saved); });
        if (!name.isEmpty())
            setUp->output = gpis->lookup<IVelOutputGPI>(name, IID_IVelOutputGPI);
        setUp->found = static_cast<bool>(setUp->output);
        if (setUp->found && adopt && adopt->load()) {
            int current = 0;
            if (SUCCEEDED(GpiOutcome::call("GetState",
                                           [&] { return setUp->output->GetState(&current); })))
                setUp->changed = current != saved;
            return;
        }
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
    return {work, [this, setUp] {
                m_output = setUp->output;
                if (setUp->found)
                    m_mayAdopt = false;
                // A held state is announced by its own write.
                if (setUp->changed && !m_heldState)
                    emit stateChanged();
            }};
}
