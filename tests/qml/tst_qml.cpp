// Runs the tst_*.qml cases of this folder against the built QML modules and
// the simulated GPI server, as a QML author would use them.
#include <QtQuickTest>

QUICK_TEST_MAIN(gpienumerator)
