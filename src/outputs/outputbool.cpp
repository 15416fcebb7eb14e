#include "outputs/outputbool.h"

#include <QMutexLocker>

CGPIOutputBool::CGPIOutputBool(QObject *parent) : CGPIOutputTypeBase(parent, GPIT_OutputBool) {}

CGPIOutputBool::~CGPIOutputBool()
{
    waitForCreation();
}

void CGPIOutputBool::pulseState(int iTimeInterval)
{
    QMutexLocker lock(&m_mutex);
    // The pulse and its timing are the GPI's: no timer, no re-read, no signal.
    if (IVelOutputGPI *gpi = output())
        gpi->Pulse(iTimeInterval);
}
