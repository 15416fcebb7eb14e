/*
 * Only fixes the GPI type; state handling is inherited from the base.
 */
#include "outputs/autodetect.h"

CGPIAutoDetect::CGPIAutoDetect(QObject *parent) : CGPIOutputTypeBase(parent, GPIT_AutoDetect) {}
