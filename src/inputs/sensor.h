#pragma once

#include "core/gpibase.h"
#include "inputs/inputworker.h"
#include "platform/comptr.h"

// A measured quantity, GPISensor in QML: the raw reading scaled so that the
// sensor's range maps onto 0..1, unclamped. Every read asks the GPI; every
// GPI event only announces a possible change.
class CGPISensor : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(double value READ value NOTIFY valueChanged)

public:
    explicit CGPISensor(QObject *parent = nullptr);

    double value() const;

signals:
    void valueChanged();

protected:
    Run creation(const QString &name) override;

private slots:
    void OnEvent();

private:
    struct SetUp;
    void apply(SetUp &setUp);
    double scaled(double raw) const;

    // Replaced only when a set-up is swapped in.
    ComPtr<IGpiSensor> m_sensor;
    InputWorker m_worker{InputWorker::Events::One};
    double m_maximum = 0.0;
    double m_minimum = 0.0;
    // The value QML was last given, to tell whether a set-up changed it.
    mutable double m_exposed = 0.0;
};
