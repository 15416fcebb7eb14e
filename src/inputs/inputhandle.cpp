/*
 * Turns each reaction into valueChanged(), upon which bindings reread value().
 */
#include "inputs/inputhandle.h"

CGPIInputHandle::CGPIInputHandle(QObject *parent) : CGPIBase(parent, GPIT_InputHandle) {}

void CGPIInputHandle::OnEvent()
{
    emit valueChanged();
}
