// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

// For QML tooling only: the singleton the plug-in registers, declared so that
// the build can describe the module's types from the C++ declarations.
// Nothing registers this wrapper; GpiSimulatorPlugin::registerTypes does.

#include "qmlgpisimulator.h"

#include <QtQml/qqml.h>

struct QmlGpiSimulatorForeign
{
    Q_GADGET
    QML_FOREIGN(QmlGpiSimulator)
    QML_NAMED_ELEMENT(GpiSimulator)
    QML_SINGLETON
};
