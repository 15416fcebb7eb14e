#include "outputs/outputbool.h"

CGPIOutputBool::CGPIOutputBool(QObject *parent) : CGPIOutputTypeBase(parent, GPIT_OutputBool) {}

void CGPIOutputBool::pulseState(int iTimeInterval)
{
    // The pulse and its timing are the GPI's: no timer, no re-read, no signal.
    if (IVelOutputGPI *gpi = output().get())
        gpi->Pulse(iTimeInterval);
}
