// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/inputbool.h"

#include "core/gpipool.h"
#include "core/ownedbstr.h"

#include <memory>

namespace {

// What the input's LED extension names; empty without one.
QString ledNameOf(IVelInputGPI *input)
{
    const auto ext = ComPtr<IGpiInputBoolExt>::queried(input, IID_IGpiInputBoolExt);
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

} // namespace

CGPIInputBool::CGPIInputBool(QObject *parent) : CGPIInputTypeBase(parent, GPIT_InputBool) {}

QString CGPIInputBool::properLEDGPIName()
{
    return ledNameOf(input().get());
}

CGPIInputTypeBase::Extra CGPIInputBool::extra()
{
    auto led = std::make_shared<QString>();
    return {[led](IVelInputGPI &input) {
                GpiPool::call("GetProperLEDGPIName", [&] {
                    *led = ledNameOf(&input);
                    return S_OK;
                });
            },
            [this, led] {
                if (*led == m_ledGPIName)
                    return;
                m_ledGPIName = *led;
                emit ledGPINameChanged();
            }};
}
