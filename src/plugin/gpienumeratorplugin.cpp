// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "plugin/gpienumeratorplugin.h"
#include "plugin/gpiqmltypes.h"

#include "core/gpiserver.h"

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
