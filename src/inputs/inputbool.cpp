#include "inputs/inputbool.h"

#include <QMutexLocker>

CGPIInputBool::CGPIInputBool(QObject *parent) : CGPIInputTypeBase(parent, GPIT_InputBool) {}

// The base's destructor would come too late: entering it already changes the
// object's dynamic type under a creation that may still dispatch initGpi().
CGPIInputBool::~CGPIInputBool()
{
    waitForCreation();
}

QString CGPIInputBool::properLEDGPIName()
{
    QMutexLocker locker(&m_mutex);
    OwnedBstr name;
    IGpiInputBoolExt *ext = nullptr;
    if (m_input &&
        SUCCEEDED(m_input->QueryInterface(IID_IGpiInputBoolExt, reinterpret_cast<void **>(&ext))) &&
        ext) {
        ext->GetProperLEDGPIName(name.reset());
        ext->Release();
    }
    return name.toQString();
}
