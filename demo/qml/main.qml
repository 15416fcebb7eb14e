// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtQuick.Layouts 1.0
import GPISimulator 1.0
import "."

// The console played against the simulated hardware: importing GPISimulator
// makes the simulator the process's GPI server.
ConsoleWindow {
    id: window

    canPlay: true
    playing: scenario.running
    playingStep: scenario.current
    onPlayRequested: scenario.start()

    GpiSimulatorPanel {
        id: hardware
        Layout.preferredWidth: 430
        Layout.fillHeight: true
        background: Rectangle {
            color: Theme.hardware
            radius: 6
            border.color: Theme.hardwareBorder
        }
    }

    HardwareLog {}

    Scenario {
        id: scenario
        desk: window.desk
        hardware: hardware
    }

    Component.onCompleted: if (demo.scripted) scenario.start()
}
