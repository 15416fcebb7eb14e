/*
 * Passes its GPI type to the base, which does the rest.
 */
#include "outputs/inputcommand.h"

CGPIInputCommand::CGPIInputCommand(QObject *parent) : CGPIOutputTypeBase(parent, GPIT_InputCommand)
{}
