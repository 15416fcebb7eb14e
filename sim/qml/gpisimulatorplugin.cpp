// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "gpisimulatorplugin.h"

#include "gpisimulatorregistration.h"
#include "qmlgpisimulator.h"

#include <QtQml>

void GpiSimulatorPlugin::registerTypes(const char *uri)
{
    qmlRegisterSingletonType<QmlGpiSimulator>(
        uri, 1, 0, "GpiSimulator",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new QmlGpiSimulator; });
}

void GpiSimulatorPlugin::initializeEngine(QQmlEngine *engine, const char *)
{
    // On the engine's thread, where its GPI objects look their server up; a
    // child of the engine, so revoked there when the engine goes, and not
    // during the process's exit, when COM may be gone.
    new GpiSimulatorRegistration(engine);
}
