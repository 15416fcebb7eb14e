// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

// For QML tooling only: the names the plug-in registers, declared so that the
// build can describe the module's types from the C++ declarations. Nothing
// registers these wrappers; CGPIEnumeratorPlugin::registerTypes does the
// registering, under the URI the engine passes.

#include "core/gpiserver.h"
#include "plugin/gpiqmltypes.h"

#include <QtQml/qqml.h>

// In registration order, as gpiqmltypes.h lists them (the plug-in's test
// checks the generated description against that list).
struct CGPIOutputBoolForeign
{
    Q_GADGET
    QML_FOREIGN(CGPIOutputBool)
    QML_NAMED_ELEMENT(GPIOutputBool)
};

struct CGPIInputBoolForeign
{
    Q_GADGET
    QML_FOREIGN(CGPIInputBool)
    QML_NAMED_ELEMENT(GPIInputBool)
};

struct CGPIInputHandleForeign
{
    Q_GADGET
    QML_FOREIGN(CGPIInputHandle)
    QML_NAMED_ELEMENT(GPIInputHandle)
};

struct CGPIOutputHandleForeign
{
    Q_GADGET
    QML_FOREIGN(CGPIOutputHandle)
    QML_NAMED_ELEMENT(GPIOutputHandle)
};

struct CGPIListForeign
{
    Q_GADGET
    QML_FOREIGN(CGPIList)
    QML_NAMED_ELEMENT(GPIList)
};

struct CGPISensorForeign
{
    Q_GADGET
    QML_FOREIGN(CGPISensor)
    QML_NAMED_ELEMENT(GPISensor)
};

struct CGPIInputWheelForeign
{
    Q_GADGET
    QML_FOREIGN(CGPIInputWheel)
    QML_NAMED_ELEMENT(GPIInputWheel)
};

struct CGPIOutputTextForeign
{
    Q_GADGET
    QML_FOREIGN(CGPIOutputText)
    QML_NAMED_ELEMENT(GPIOutputText)
};

struct CGPIOutputCommandForeign
{
    Q_GADGET
    QML_FOREIGN(CGPIOutputCommand)
    QML_NAMED_ELEMENT(GPIOutputCommand)
};

struct CGPIAutoDetectForeign
{
    Q_GADGET
    QML_FOREIGN(CGPIAutoDetect)
    QML_NAMED_ELEMENT(GPIAutoDetect)
};

struct CGPIInputCommandForeign
{
    Q_GADGET
    QML_FOREIGN(CGPIInputCommand)
    QML_NAMED_ELEMENT(GPIInputCommand)
};

// Registered after the types, as a singleton.
struct CGPIServerForeign
{
    Q_GADGET
    QML_FOREIGN(CGPIServer)
    QML_NAMED_ELEMENT(GPIServer)
    QML_SINGLETON
};
