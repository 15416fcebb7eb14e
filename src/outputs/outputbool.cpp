// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "outputs/outputbool.h"

CGPIOutputBool::CGPIOutputBool(QObject *parent) : CGPIOutputTypeBase(parent, GPIT_OutputBool) {}

void CGPIOutputBool::pulseState(int iTimeInterval)
{
    // The pulse and its timing are the GPI's: no timer, no re-read, no signal.
    // A held pulse is made as QML asked for it: its interval is in the
    // server's unit, which the plug-in does not know.
    if (!writesHeld())
        pulse(iTimeInterval);
    else
        holdPulse(iTimeInterval);
}
