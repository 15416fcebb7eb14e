/*
 * Supplies the GPI type; reading, writing and set-up are the base's.
 */
#include "outputs/outputcommand.h"

CGPIOutputCommand::CGPIOutputCommand(QObject *parent)
    : CGPIOutputTypeBase(parent, GPIT_OutputCommand)
{}
