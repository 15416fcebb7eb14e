#include "inputs/inputhandle.h"

CGPIInputHandle::CGPIInputHandle(QObject *parent) : RangedInput(parent, GPIT_InputHandle) {}

void CGPIInputHandle::OnEvent()
{
    emit valueChanged();
}
