#include "inputs/sensor.h"

#include "core/gpipool.h"

struct CGPISensor::SetUp
{
    ComPtr<IGpiSensor> sensor;
    double minimum = 0.0;
    double maximum = 0.0;
    double raw = 0.0;
    GpiEvents events;
};

CGPISensor::CGPISensor(QObject *parent) : CGPIBase(parent, GPIT_Sensor) {}

CGPIBase::Run CGPISensor::creation(const QString &name)
{
    auto setUp = std::make_shared<SetUp>();
    setUp->sensor = m_sensor;
    setUp->minimum = m_minimum;
    setUp->maximum = m_maximum;
    auto work = [gpis = connection(), setUp, name] {
        if (!name.isEmpty())
            setUp->sensor = gpis->lookup<IGpiSensor>(name, IID_IGpiSensor);
        if (!setUp->sensor)
            return;
        GpiPool::enterCall("GetRange");
        setUp->sensor->GetRange(&setUp->minimum, &setUp->maximum);
        setUp->events = openEventOf(name, *setUp->sensor.get());
        // What the value reads now, to tell a binding of a change.
        GpiPool::enterCall("GetValue");
        setUp->sensor->GetValue(&setUp->raw);
    };
    return {work, [this, setUp] { apply(*setUp); }};
}

void CGPISensor::apply(SetUp &setUp)
{
    m_sensor = setUp.sensor;
    m_minimum = setUp.minimum;
    m_maximum = setUp.maximum;
    m_worker.follow(std::move(setUp.events), this, [this] { OnEvent(); });
    // Read as value() reads, whatever the call returned.
    const double now = scaled(setUp.raw);
    // Compared as bits would be: a NaN reading that stays NaN is no change.
    if (!(now == m_exposed || (now != now && m_exposed != m_exposed)))
        emit valueChanged();
}

double CGPISensor::value() const
{
    double raw = 0.0;
    if (m_sensor)
        m_sensor->GetValue(&raw);
    m_exposed = scaled(raw);
    return m_exposed;
}

// An empty range reads 0.0, as the handle input does, rather than NaN or an
// infinity that QML bindings would propagate.
double CGPISensor::scaled(double raw) const
{
    if (m_maximum == m_minimum)
        return 0.0;
    return (raw - m_minimum) / (m_maximum - m_minimum);
}

void CGPISensor::OnEvent()
{
    emit valueChanged();
}
