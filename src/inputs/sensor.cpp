#include "inputs/sensor.h"

CGPISensor::CGPISensor(QObject *parent) : RangedInput(parent, GPIT_Sensor) {}

void CGPISensor::OnEvent()
{
    emit valueChanged();
}
