// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "outputs/outputbool.h"

#include <QElapsedTimer>

CGPIOutputBool::CGPIOutputBool(QObject *parent) : CGPIOutputTypeBase(parent, GPIT_OutputBool) {}

void CGPIOutputBool::pulseState(int iTimeInterval)
{
    // The pulse and its timing are the GPI's: no timer, no re-read, no signal.
    if (!writesHeld()) {
        if (IVelOutputGPI *gpi = output().get())
            gpi->Pulse(iTimeInterval);
        return;
    }
    // The GPI a lookup ends with gets what is left of a pulse still running
    // then, counted in milliseconds as the simulator counts it.
    QElapsedTimer since;
    since.start();
    holdWrite(HeldPulse, [this, iTimeInterval, since] {
        const qint64 left = qint64(iTimeInterval) - since.elapsed();
        if (left <= 0)
            return;
        if (IVelOutputGPI *gpi = output().get())
            gpi->Pulse(int(left));
    });
}
