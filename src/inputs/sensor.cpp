// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/sensor.h"

CGPISensor::CGPISensor(QObject *parent) : CGPIBase(parent, GPIT_Sensor) {}

void CGPISensor::OnEvent()
{
    emit valueChanged();
}
