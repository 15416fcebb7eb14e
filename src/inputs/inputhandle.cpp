#include "inputs/inputhandle.h"

#include "inputs/wraparound.h"

#include <QMutexLocker>

CGPIInputHandle::CGPIInputHandle(QObject *parent) : CGPIBase(parent, GPIT_InputHandle)
{
    bindCreation([this](const QString &name) { return CGPIInputHandle::initGpi(name); });
}

CGPIInputHandle::~CGPIInputHandle()
{
    waitForCreation();
    m_worker.retire();
    if (m_handle)
        m_handle->Release();
}

QString CGPIInputHandle::initGpi(const QString &name)
{
    QMutexLocker locker(&m_mutex);
    if (!name.isEmpty())
        lookupInterface(name, IID_IGpiInputHandle, m_handle);

    HRESULT result = S_OK;
    if (m_handle) {
        int ignored = 0;
        m_handle->GetRange(&m_minimum, &m_maximum, &ignored);
        result = m_handle->GetEventName(m_eventName.reset());
    }

    m_worker.retire();
    if (SUCCEEDED(result))
        result = m_worker.open(m_eventName.get());
    m_worker.start(
        this, [this] { OnEvent(); }, result);
    return name;
}

float CGPIInputHandle::value() const
{
    QMutexLocker locker(&m_mutex);
    int raw = 0;
    if (m_handle)
        m_handle->GetValue(&raw);
    if (m_maximum == m_minimum)
        return 0.0f;
    return static_cast<float>(wrapSub(raw, m_minimum)) /
           static_cast<float>(wrapSub(m_maximum, m_minimum));
}

void CGPIInputHandle::OnEvent()
{
    emit valueChanged();
}
