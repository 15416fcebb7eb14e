// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/inputhandle.h"

CGPIInputHandle::CGPIInputHandle(QObject *parent) : CGPIBase(parent, GPIT_InputHandle) {}

void CGPIInputHandle::OnEvent()
{
    emit valueChanged();
}
