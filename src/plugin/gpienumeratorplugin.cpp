// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "plugin/gpienumeratorplugin.h"

#include "inputs/inputbool.h"
#include "inputs/inputhandle.h"
#include "inputs/inputwheel.h"
#include "inputs/sensor.h"
#include "list/gpilist.h"
#include "outputs/autodetect.h"
#include "outputs/inputcommand.h"
#include "outputs/outputbool.h"
#include "outputs/outputcommand.h"
#include "outputs/outputhandle.h"
#include "outputs/outputtext.h"

#include <QtQml>

void CGPIEnumeratorPlugin::registerTypes(const char *uri)
{
    // The order is part of the module: type ids follow it.
    qmlRegisterType<CGPIOutputBool>(uri, 1, 0, "GPIOutputBool");
    qmlRegisterType<CGPIInputBool>(uri, 1, 0, "GPIInputBool");
    qmlRegisterType<CGPIInputHandle>(uri, 1, 0, "GPIInputHandle");
    qmlRegisterType<CGPIOutputHandle>(uri, 1, 0, "GPIOutputHandle");
    qmlRegisterType<CGPIList>(uri, 1, 0, "GPIList");
    qmlRegisterType<CGPISensor>(uri, 1, 0, "GPISensor");
    qmlRegisterType<CGPIInputWheel>(uri, 1, 0, "GPIInputWheel");
    qmlRegisterType<CGPIOutputText>(uri, 1, 0, "GPIOutputText");
    qmlRegisterType<CGPIOutputCommand>(uri, 1, 0, "GPIOutputCommand");
    qmlRegisterType<CGPIAutoDetect>(uri, 1, 0, "GPIAutoDetect");
    qmlRegisterType<CGPIInputCommand>(uri, 1, 0, "GPIInputCommand");
}
