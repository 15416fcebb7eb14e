// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "outputs/outputtypebase.h"

#include "core/gpipool.h"
#include "defaults/gpidefaultoutput.h"

namespace {

struct SetUp
{
    ComPtr<IVelOutputGPI> output;
    bool changed = false;
    quint64 writes = 0;
};

} // namespace

CGPIOutputTypeBase::CGPIOutputTypeBase(QObject *parent, GpiType type) : CGPIBase(parent, type) {}

int CGPIOutputTypeBase::state() const
{
    int current = 0;
    if (m_output)
        m_output->GetState(&current);
    return current;
}

void CGPIOutputTypeBase::setState(const int &state)
{
    if (!m_output)
        return;
    int current = 0;
    m_output->GetState(&current);
    if (state == current)
        return;
    m_output->SetState(state);
    ++m_writes;
    emit stateChanged();
}

CGPIBase::Run CGPIOutputTypeBase::creation(const QString &name)
{
    auto setUp = std::make_shared<SetUp>();
    setUp->output = m_output;
    setUp->writes = m_writes;
    auto work = [gpis = connection(), setUp, name] {
        // Carried over so that a rename never changes what `state` reads.
        int saved = 0;
        if (setUp->output) {
            GpiPool::enterCall("GetState");
            setUp->output->GetState(&saved);
        }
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
        GpiPool::enterCall("GetState");
        setUp->output->GetState(&current);
        if (saved == current)
            return;
        GpiPool::enterCall("SetState");
        setUp->output->SetState(saved);
        setUp->changed = true;
    };
    return {work, [this, setUp] {
                m_output = setUp->output;
                // A write made meanwhile went to the GPI left behind, so what
                // QML was last told may no longer hold.
                if (setUp->changed || setUp->writes != m_writes)
                    emit stateChanged();
            }};
}
