#pragma once

#include "inputs/rangedinput.h"

// A measured quantity, GPISensor in QML: the raw reading scaled so that the
// sensor's range maps onto 0..1, unclamped.
class CGPISensor : public RangedInput<IGpiSensor>
{
    Q_OBJECT
    Q_PROPERTY(double value READ value NOTIFY valueChanged)

public:
    explicit CGPISensor(QObject *parent = nullptr);

    double value() const { return read(); }

signals:
    void valueChanged();

private slots:
    void OnEvent() override;
};
