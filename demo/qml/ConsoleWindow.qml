// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.11
import QtQuick.Window 2.11
import QtQuick.Controls 2.4
import QtQuick.Layouts 1.11
import GPIEnumerator 1.0
import "."

// The demo's window: the console, the transcript, and beside them whatever the
// document that uses it adds (the simulated hardware). The header tells what
// the console's GPI objects met and offers to look them up again.
ApplicationWindow {
    id: window

    readonly property alias desk: desk
    // What the header shows of a scenario, for a document that plays one.
    property bool canPlay: false
    property bool playing: false
    property string playingStep
    signal playRequested()
    property string subtitle: "console (left) \u2194 simulated hardware (right)"
    default property alias extras: halves.data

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
                text: window.subtitle
                color: Theme.dim
            }
            // The server lamp: the module's view of the GPI server.
            Led {
                on: GPIServer.status === GPIServer.Ready
                litColor: GPIServer.status === GPIServer.NoServer ? Theme.ledOn : Theme.good
                ToolTip.visible: serverHover.containsMouse
                ToolTip.text: GPIServer.errorString !== "" ? GPIServer.errorString
                              : GPIServer.status === GPIServer.Ready ? "GPI server ready"
                              : "no GPI server asked yet"
                MouseArea { id: serverHover; anchors.fill: parent; hoverEnabled: true }
            }
            Label {
                text: GPIServer.status === GPIServer.Ready ? "server"
                      : GPIServer.status === GPIServer.NoServer ? "no server" : "server?"
                color: GPIServer.status === GPIServer.NoServer ? Theme.ledOn : Theme.dim
            }
            Label {
                Layout.maximumWidth: window.width / 2
                elide: Text.ElideRight
                text: window.playing ? "scenario: " + window.playingStep
                      : desk.loading ? "connecting\u2026"
                      : desk.problems.length > 0 ? desk.problems[0]
                        + (desk.problems.length > 1 ? " (+" + (desk.problems.length - 1) + ")" : "")
                      : "all GPIs connected"
                color: window.playing ? Theme.accent
                       : desk.loading ? Theme.warn
                       : desk.problems.length > 0 ? Theme.ledOn : Theme.good
            }
            Button {
                text: "Retry"
                visible: desk.problems.length > 0
                onClicked: desk.retry()
            }
            Button {
                text: "Play scenario"
                visible: window.canPlay
                enabled: desk.ready && !window.playing
                onClicked: window.playRequested()
            }
        }
    }

    RowLayout {
        id: halves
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
    }
}
