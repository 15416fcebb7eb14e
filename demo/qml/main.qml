// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.0
import GPISimulator 1.0
import "."

ApplicationWindow {
    id: window

    width: 1440
    height: 860
    visible: true
    title: "GPIEnumerator demo console"
    color: Theme.background
    font.pixelSize: 13

    palette {
        window: Theme.background
        windowText: Theme.text
        base: Theme.inset
        alternateBase: Theme.panel
        text: Theme.text
        button: "#2b2f36"
        buttonText: Theme.text
        brightText: "#ffffff"
        highlight: Theme.accent
        highlightedText: "#000000"
        light: "#3a3f48"
        midlight: "#32363e"
        mid: "#24272d"
        dark: "#101214"
        shadow: "#000000"
        toolTipBase: Theme.panel
        toolTipText: Theme.text
    }

    header: ToolBar {
        background: Rectangle { color: Theme.panel; border.color: Theme.panelBorder }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Theme.gap
            anchors.rightMargin: Theme.gap
            Label {
                text: "GPIEnumerator"
                color: Theme.text
                font.bold: true
                font.pixelSize: 16
            }
            Label {
                Layout.fillWidth: true
                text: "console (left) \u2194 simulated hardware (right)"
                color: Theme.dim
            }
            Label {
                text: scenario.running ? "scenario: " + scenario.current
                      : desk.ready ? "all GPIs connected" : "connecting\u2026"
                color: scenario.running ? Theme.accent : desk.ready ? Theme.good : Theme.warn
            }
            Button {
                text: "Play scenario"
                enabled: desk.ready && !scenario.running
                onClicked: scenario.start()
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: Theme.gap
        spacing: Theme.gap

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: Theme.gap

            ScrollView {
                id: consoleView
                Layout.fillWidth: true
                Layout.preferredHeight: desk.implicitHeight
                Layout.maximumHeight: desk.implicitHeight
                Layout.fillHeight: true
                contentWidth: availableWidth
                clip: true
                ConsolePanel {
                    id: desk
                    width: consoleView.availableWidth
                }
            }
            TranscriptView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 160
            }
        }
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
    }

    HardwareLog {}

    Scenario {
        id: scenario
        desk: desk
        hardware: hardware
    }

    Component.onCompleted: if (demo.scripted) scenario.start()
}
