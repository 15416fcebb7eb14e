#include "inputs/sensor.h"

#include <QMutexLocker>

CGPISensor::CGPISensor(QObject *parent) : CGPIBase(parent, GPIT_Sensor)
{
    bindCreation([this](const QString &name) { return CGPISensor::initGpi(name); });
}

CGPISensor::~CGPISensor()
{
    waitForCreation();
    m_worker.retire();
    if (m_sensor)
        m_sensor->Release();
}

QString CGPISensor::initGpi(const QString &name)
{
    QMutexLocker locker(&m_mutex);
    if (!name.isEmpty())
        lookupInterface(name, IID_IGpiSensor, m_sensor);

    HRESULT result = S_OK;
    if (m_sensor) {
        m_sensor->GetRange(&m_minimum, &m_maximum);
        result = m_sensor->GetEventName(m_eventName.reset());
    }

    m_worker.retire();
    if (SUCCEEDED(result))
        result = m_worker.open(m_eventName.get());
    m_worker.start(
        this, [this] { OnEvent(); }, result);
    return name;
}

double CGPISensor::value() const
{
    QMutexLocker locker(&m_mutex);
    double raw = 0.0;
    if (m_sensor)
        m_sensor->GetValue(&raw);
    // An empty range reads 0.0, as the handle input does, rather than NaN or
    // an infinity that QML bindings would propagate.
    if (m_maximum == m_minimum)
        return 0.0;
    return (raw - m_minimum) / (m_maximum - m_minimum);
}

void CGPISensor::OnEvent()
{
    emit valueChanged();
}
