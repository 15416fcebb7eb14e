// Qt 5.11's QtQuickTest uses QtGui's declarations without including them.
#include <QtGui/qtguiglobal.h>

#include <QtQuickTest>

QUICK_TEST_MAIN(gpisimulatorqml)
