// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/inputbool.h"

#include "core/ownedbstr.h"

CGPIInputBool::CGPIInputBool(QObject *parent) : CGPIInputTypeBase(parent, GPIT_InputBool) {}

QString CGPIInputBool::properLEDGPIName()
{
    const auto ext = input().query<IGpiInputBoolExt>(IID_IGpiInputBoolExt);
    OwnedBstr name;
    if (!ext)
        return QString();
    // A name that comes with a failure code is not the plug-in's.
    if (FAILED(ext->GetProperLEDGPIName(name.reset()))) {
        name.forget();
        return QString();
    }
    return name.toQString();
}
