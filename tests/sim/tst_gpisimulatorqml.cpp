// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Qt 5.11's QtQuickTest uses QtGui's declarations without including them.
#include <QtGui/qtguiglobal.h>

#include <QtQuickTest>

QUICK_TEST_MAIN(gpisimulatorqml)
