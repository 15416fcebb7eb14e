// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "plugin/gpienumeratorplugin.h"
#include "plugin/gpiqmltypes.h"

#include "core/gpiserver.h"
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
#define GPI_REGISTER(className, qmlName, gpiType) qmlRegisterType<className>(uri, 1, 0, #qmlName);
    GPI_QML_TYPES(GPI_REGISTER)
#undef GPI_REGISTER
    // After the types, whose ids follow their order. One per engine, which owns it.
    qmlRegisterSingletonType<CGPIServer>(
        uri, 1, 0, "GPIServer",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new CGPIServer; });
}
