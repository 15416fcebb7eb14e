// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Runs the tst_*.qml cases of this folder against the built QML modules and
// the simulated GPI server, as a QML author would use them.
// Qt 5.11's QtQuickTest uses QtGui's declarations without including them.
#include <QtGui/qtguiglobal.h>

#include <QtQuickTest>

QUICK_TEST_MAIN(gpienumerator)
