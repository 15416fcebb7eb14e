// Runs the tst_*.qml cases of this folder with no GPI_INPROC_SERVERS: the
// GPISimulator import alone provides the GPI server.
#include <QtQuickTest>

QUICK_TEST_MAIN(inprocess)
