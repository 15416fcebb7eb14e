/*
 * Passes each announcement of the ranged input on to QML as valueChanged, without a value.
 */
#include "inputs/sensor.h"

CGPISensor::CGPISensor(QObject *parent) : CGPIBase(parent, GPIT_Sensor) {}

void CGPISensor::OnEvent()
{
    emit valueChanged();
}
