#pragma once

#include "inputs/rangedinput.h"

// A continuous control such as a fader, GPIInputHandle in QML: its raw
// position scaled so that the GPI's range maps onto 0..1.
class CGPIInputHandle : public RangedInput<IGpiInputHandle>
{
    Q_OBJECT
    Q_PROPERTY(float value READ value NOTIFY valueChanged)

public:
    explicit CGPIInputHandle(QObject *parent = nullptr);

    float value() const { return read(); }

signals:
    void valueChanged();

private slots:
    void OnEvent() override;
};
