#include "inputs/inputhandle.h"

#include "core/gpipool.h"
#include "inputs/wraparound.h"

struct CGPIInputHandle::SetUp
{
    ComPtr<IGpiInputHandle> handle;
    int minimum = 0;
    int maximum = 0;
    int raw = 0;
    GpiEvents events;
};

CGPIInputHandle::CGPIInputHandle(QObject *parent) : CGPIBase(parent, GPIT_InputHandle) {}

CGPIBase::Run CGPIInputHandle::creation(const QString &name)
{
    auto setUp = std::make_shared<SetUp>();
    setUp->handle = m_handle;
    setUp->minimum = m_minimum;
    setUp->maximum = m_maximum;
    auto work = [gpis = connection(), setUp, name] {
        if (!name.isEmpty())
            setUp->handle = gpis->lookup<IGpiInputHandle>(name, IID_IGpiInputHandle);
        if (!setUp->handle)
            return;
        int ignored = 0;
        GpiPool::enterCall("GetRange");
        setUp->handle->GetRange(&setUp->minimum, &setUp->maximum, &ignored);
        setUp->events = openEventOf(name, *setUp->handle.get());
        // What the value reads now, to tell a binding of a change.
        GpiPool::enterCall("GetValue");
        setUp->handle->GetValue(&setUp->raw);
    };
    return {work, [this, setUp] { apply(*setUp); }};
}

void CGPIInputHandle::apply(SetUp &setUp)
{
    m_handle = setUp.handle;
    m_minimum = setUp.minimum;
    m_maximum = setUp.maximum;
    m_worker.follow(std::move(setUp.events), this, [this] { OnEvent(); });
    // Read as value() reads, whatever the call returned.
    if (scaled(setUp.raw) != m_exposed)
        emit valueChanged();
}

float CGPIInputHandle::value() const
{
    int raw = 0;
    if (m_handle)
        m_handle->GetValue(&raw);
    m_exposed = scaled(raw);
    return m_exposed;
}

float CGPIInputHandle::scaled(int raw) const
{
    if (m_maximum == m_minimum)
        return 0.0f;
    return static_cast<float>(wrapSub(raw, m_minimum)) /
           static_cast<float>(wrapSub(m_maximum, m_minimum));
}

void CGPIInputHandle::OnEvent()
{
    emit valueChanged();
}
