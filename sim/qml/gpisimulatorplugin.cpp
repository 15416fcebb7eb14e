#include "gpisimulatorplugin.h"

#include "qmlgpisimulator.h"

#include <QtQml>

void GpiSimulatorPlugin::registerTypes(const char *uri)
{
    qmlRegisterSingletonType<QmlGpiSimulator>(
        uri, 1, 0, "GpiSimulator",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new QmlGpiSimulator; });
}
