// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QQmlExtensionPlugin>

// GPISimulator 1.0: the singleton GpiSimulator, through which QML plays the
// simulated hardware and watches its outputs, and GpiSimulatorPanel, which
// shows it all. Importing the module makes the simulator the engine's server.
class GpiSimulatorPlugin : public QQmlExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlExtensionInterface_iid)

public:
    void registerTypes(const char *uri) override;
    void initializeEngine(QQmlEngine *engine, const char *uri) override;
};
