#include "plugin/gpienumeratorplugin.h"

#include "list/gpilist.h"
#include "outputs/outputbool.h"
#include "outputs/outputhandle.h"
#include "outputs/outputtext.h"
#include "outputs/outputtypebase.h"

#include <QtQml>

void CGPIEnumeratorPlugin::registerTypes(const char *uri)
{
    // The order is part of the module: type ids follow it.
    qmlRegisterType<CGPIOutputBool>(uri, 1, 0, "GPIOutputBool");
    // 2: GPIInputBool (CGPIInputBool)
    // 3: GPIInputHandle (CGPIInputHandle)
    qmlRegisterType<CGPIOutputHandle>(uri, 1, 0, "GPIOutputHandle");
    qmlRegisterType<CGPIList>(uri, 1, 0, "GPIList");
    // 6: GPISensor (CGPISensor)
    // 7: GPIInputWheel (CGPIInputWheel)
    qmlRegisterType<CGPIOutputText>(uri, 1, 0, "GPIOutputText");
    qmlRegisterType<CGPIOutputCommand>(uri, 1, 0, "GPIOutputCommand");
    qmlRegisterType<CGPIAutoDetect>(uri, 1, 0, "GPIAutoDetect");
    qmlRegisterType<CGPIInputCommand>(uri, 1, 0, "GPIInputCommand");
}
