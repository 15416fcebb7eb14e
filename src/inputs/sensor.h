#pragma once

#include "core/gpibase.h"
#include "core/ownedbstr.h"
#include "inputs/inputworker.h"

// A measured quantity, GPISensor in QML: the raw reading scaled so that the
// sensor's range maps onto 0..1, unclamped. Every read asks the GPI; every
// GPI event only announces a possible change.
class CGPISensor : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(double value READ value NOTIFY valueChanged)

public:
    explicit CGPISensor(QObject *parent = nullptr);
    ~CGPISensor() override;

    double value() const;

signals:
    void valueChanged();

protected:
    QString initGpi(const QString &name) override;

private slots:
    void OnEvent();

private:
    // These are replaced by every set-up; used only under m_mutex.
    IGpiSensor *m_sensor = nullptr;
    OwnedBstr m_eventName{QLatin1String("")};
    InputWorker m_worker{InputWorker::Events::One};
    double m_maximum = 0.0;
    double m_minimum = 0.0;
};
