#include "outputs/outputhandle.h"

#include <QMutexLocker>

#include <climits>
#include <cmath>

namespace {

// Truncates toward zero. Converting a float outside int's range is undefined,
// so such results saturate instead.
int toRaw(float raw)
{
    if (raw >= 2147483648.0f)
        return INT_MAX;
    if (raw < -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(raw);
}

} // namespace

CGPIOutputHandle::CGPIOutputHandle(QObject *parent) : CGPIBase(parent, GPIT_OutputHandle)
{
    bindCreation([this](const QString &name) { return CGPIOutputHandle::initGpi(name); });
}

CGPIOutputHandle::~CGPIOutputHandle()
{
    waitForCreation();
    if (m_handle)
        m_handle->Release();
}

float CGPIOutputHandle::value() const
{
    QMutexLocker lock(&m_mutex);
    int raw = 0;
    if (m_handle)
        m_handle->GetValue(&raw);
    if (m_maximum == m_minimum)
        return 0.0f;
    // In 64 bits: the differences of two ints may not fit in one.
    const qint64 offset = qint64(raw) - m_minimum;
    const qint64 span = qint64(m_maximum) - m_minimum;
    return static_cast<float>(offset) / static_cast<float>(span);
}

void CGPIOutputHandle::setValue(const float &value)
{
    if (!std::isfinite(value))
        return;
    QMutexLocker lock(&m_mutex);
    const float minimum = static_cast<float>(m_minimum);
    const float maximum = static_cast<float>(m_maximum);
    const int raw = toRaw((maximum - minimum) * value + minimum);
    if (m_handle)
        m_handle->SetValue(raw);
    if (raw != m_lastRaw) {
        m_lastRaw = raw;
        emit valueChanged();
    }
}

QString CGPIOutputHandle::initGpi(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    if (!name.isEmpty())
        lookupInterface(name, IID_IGpiOutputHandle, m_handle);
    if (m_handle && FAILED(m_handle->GetRange(&m_minimum, &m_maximum, &m_startValue)))
        return name;
    // Also without a GPI, on the range kept from before: only the last raw
    // value moves then.
    setValue(static_cast<float>(m_startValue));
    return name;
}
