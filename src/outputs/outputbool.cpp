// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "outputs/outputbool.h"

CGPIOutputBool::CGPIOutputBool(QObject *parent) : CGPIOutputTypeBase(parent, GPIT_OutputBool) {}

void CGPIOutputBool::pulseState(int iTimeInterval)
{
    // The pulse and its timing are the GPI's: no timer, no re-read, no signal.
    if (IVelOutputGPI *gpi = output().get())
        gpi->Pulse(iTimeInterval);
}
