#include "inputs/inputbool.h"

#include "core/ownedbstr.h"

CGPIInputBool::CGPIInputBool(QObject *parent) : CGPIInputTypeBase(parent, GPIT_InputBool) {}

QString CGPIInputBool::properLEDGPIName()
{
    const auto ext = m_input.query<IGpiInputBoolExt>(IID_IGpiInputBoolExt);
    OwnedBstr name;
    // A name that comes with a failure is not read.
    if (!ext || FAILED(ext->GetProperLEDGPIName(name.reset())))
        return QString();
    return name.toQString();
}
