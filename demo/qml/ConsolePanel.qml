// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.0
import GPIEnumerator 1.0
import "."

// The console: what a mixing application's QML would declare, one card per
// kind of GPI. Every change it sees goes to the transcript.
GridLayout {
    id: panel

    // For the scenario.
    property alias play: play
    property alias stop: stop
    property alias record: record
    property alias picked: picked
    property alias onAir: onAir
    property alias fader1: fader1
    property alias fader2: fader2
    property alias motor: motor
    property alias jog: jog
    property alias temperature: temperature
    property alias display: display
    property alias startTape: startTape
    property alias talkback: talkback
    property alias auxPort: auxPort
    property alias gpiList: gpiList
    property alias listBox: listBox

    readonly property bool ready: play.ready && stop.ready && record.ready && picked.ready
                                  && onAir.ready && fader1.ready && fader2.ready && motor.ready
                                  && jog.ready && temperature.ready && display.ready
                                  && startTape.ready && talkback.ready && auxPort.ready
                                  && gpiList.ready

    // Every GPI object of the console, for its status.
    readonly property var gpis: keys.gpis.concat(faders.gpis, wheels.gpis, texts.gpis,
                                                 commands.gpis, lists.gpis)
    // Why each object that has no GPI has none: the server missing, a name it
    // does not know, a call that failed.
    readonly property var problems: keys.problems.concat(faders.problems, wheels.problems,
                                                         texts.problems, commands.problems,
                                                         lists.problems)
    readonly property bool loading: keys.loading || faders.loading || wheels.loading
                                    || texts.loading || commands.loading || lists.loading

    // Looks up again whatever has no GPI, as after the server has come.
    function retry() {
        for (var i = 0; i < gpis.length; ++i) {
            if (gpis[i].status !== GPIInputBool.Ready && gpis[i].status !== GPIInputBool.Null)
                gpis[i].retry()
        }
    }

    // The display as lines without their padding, for the screen and the log.
    function displayLines() {
        return display.text.split("\n").slice(0, display.countLines)
                .map(function (line) { return line.replace(/\s+$/, "") })
    }

    columns: 3
    rowSpacing: Theme.gap
    columnSpacing: Theme.gap

    // ---- keys and LEDs -------------------------------------------------
    Card {
        id: keys
        title: "Transport keys"
        gpis: play.gpis.concat(stop.gpis, record.gpis)
        subtitle: "GPIInputBool + GPIOutputBool"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        KeyStrip { id: play; keyName: "Play"; Layout.fillWidth: true }
        KeyStrip { id: stop; keyName: "Stop"; Layout.fillWidth: true }
        KeyStrip { id: record; keyName: "Record"; Layout.fillWidth: true }
    }

    // ---- faders ---------------------------------------------------------
    Card {
        id: faders
        title: "Faders"
        gpis: [fader1, fader2, motor]
        subtitle: "GPIInputHandle, GPIOutputHandle"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop

        GPIInputHandle {
            id: fader1
            property bool ready: false
            name: "Fader1"
            onInitComplete: { ready = true; demo.observe("GPIInputHandle", name, "isValid", isValid) }
            onChangeSeen: demo.observe("GPIInputHandle", name, "change", "#" + changeCount + " at "
                                       + Qt.formatTime(GPIServer.dateOf(changeTime), "hh:mm:ss.zzz"))
            onValueChanged: demo.observe("GPIInputHandle", name, "value", value)
        }
        GPIInputHandle {
            id: fader2
            property bool ready: false
            name: "Fader2"
            onInitComplete: { ready = true; demo.observe("GPIInputHandle", name, "isValid", isValid) }
            onChangeSeen: demo.observe("GPIInputHandle", name, "change", "#" + changeCount + " at "
                                       + Qt.formatTime(GPIServer.dateOf(changeTime), "hh:mm:ss.zzz"))
            onValueChanged: demo.observe("GPIInputHandle", name, "value", value)
        }
        GPIOutputHandle {
            id: motor
            property bool ready: false
            name: "MotorFader1"
            onInitComplete: { ready = true; demo.observe("GPIOutputHandle", name, "isValid", isValid) }
            onValueChanged: demo.observe("GPIOutputHandle", name, "value", value)
        }

        RowLayout {
            Label { text: fader1.name; color: Theme.text; font.family: Theme.mono; Layout.preferredWidth: 110 }
            Meter { value: fader1.value; Layout.fillWidth: true }
        }
        RowLayout {
            Label { text: fader2.name; color: Theme.text; font.family: Theme.mono; Layout.preferredWidth: 110 }
            Meter { value: fader2.value; Layout.fillWidth: true }
        }
        RowLayout {
            Label { text: motor.name; color: Theme.text; font.family: Theme.mono; Layout.preferredWidth: 110 }
            Slider {
                Layout.fillWidth: true
                from: 0; to: 1
                value: motor.value
                onMoved: motor.value = value
            }
        }
        CheckBox {
            id: follow
            text: "motor fader follows Fader1"
            onToggled: if (checked) motor.value = fader1.value
            // Connected by hand: Qt 5.11's Connections knows no handler
            // functions, and later ones warn of handler properties. Undone,
            // as it would outlive the object.
            function track() { if (follow.checked) motor.value = fader1.value }
            Component.onCompleted: fader1.valueChanged.connect(track)
            Component.onDestruction: fader1.valueChanged.disconnect(track)
        }
    }

    // ---- wheel and sensor -------------------------------------------------
    Card {
        id: wheels
        title: "Jog wheel & sensor"
        gpis: [jog, temperature]
        subtitle: "GPIInputWheel, GPISensor"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop

        GPIInputWheel {
            id: jog
            property bool ready: false
            name: "JogWheel"
            onInitComplete: { ready = true; demo.observe("GPIInputWheel", name, "isValid", isValid) }
            onChangeSeen: demo.observe("GPIInputWheel", name, "change", "#" + changeCount + " at "
                                       + Qt.formatTime(GPIServer.dateOf(changeTime), "hh:mm:ss.zzz"))
            onStateChanged: demo.observe("GPIInputWheel", name, "state", state)
        }
        GPISensor {
            id: temperature
            property bool ready: false
            name: "Temperature"
            onInitComplete: { ready = true; demo.observe("GPISensor", name, "isValid", isValid) }
            onChangeSeen: demo.observe("GPISensor", name, "change", "#" + changeCount + " at "
                                       + Qt.formatTime(GPIServer.dateOf(changeTime), "hh:mm:ss.zzz"))
            onValueChanged: demo.observe("GPISensor", name, "value", value)
        }

        RowLayout {
            spacing: 2 * Theme.gap
            Rectangle {
                width: 64; height: 64; radius: 32
                color: Theme.inset
                border.color: Theme.accent
                Rectangle {
                    width: 4; height: 26; radius: 2
                    color: Theme.accent
                    x: parent.width / 2 - 2; y: 6
                    transformOrigin: Item.Bottom
                    // 16 steps a turn.
                    rotation: jog.state * 22.5
                }
            }
            ColumnLayout {
                Label { text: jog.name; color: Theme.dim; font.family: Theme.mono }
                Label { text: "position " + jog.state; color: Theme.text; font.family: Theme.mono; font.pixelSize: 16 }
            }
        }
        RowLayout {
            Label { text: temperature.name; color: Theme.text; font.family: Theme.mono; Layout.preferredWidth: 110 }
            Meter { value: temperature.value; barColor: Theme.warn; Layout.fillWidth: true }
        }
    }

    // ---- text display -------------------------------------------------------
    Card {
        id: texts
        title: "Text display"
        gpis: [display]
        subtitle: "GPIOutputText " + display.name + " (" + display.countLines + " x " + display.countChars + ")"
        Layout.columnSpan: 2
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop

        GPIOutputText {
            id: display
            property bool ready: false
            name: "MainDisplay"
            onInitComplete: { ready = true; demo.observe("GPIOutputText", name, "isValid", isValid) }
            onTextChanged: demo.observe("GPIOutputText", name, "text", panel.displayLines().join(" | "))
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: mirror.implicitHeight + 12
            color: "#07100d"
            radius: 4
            Label {
                id: mirror
                x: 6; y: 6
                text: panel.displayLines().join("\n")
                color: Theme.display
                font.family: Theme.mono
                font.pixelSize: 13
            }
        }
        RowLayout {
            SpinBox { id: lineBox; from: 0; to: Math.max(0, display.countLines - 1); editable: true }
            TextField {
                id: lineText
                Layout.fillWidth: true
                placeholderText: "text for the line"
                maximumLength: Math.max(0, display.countChars)
                font.family: Theme.mono
            }
            Button {
                text: "Write line"
                // Pads to the full width so that the rest of the line is cleared.
                onClicked: display.qSetOutputText(lineBox.value, 0,
                                                  (lineText.text + " ".repeat(display.countChars))
                                                  .substring(0, display.countChars))
            }
            Button {
                text: "Clear"
                onClicked: {
                    const blank = " ".repeat(display.countChars + 1) + "\n"
                    display.text = blank.repeat(display.countLines + 1)
                }
            }
        }
    }

    // ---- commands -------------------------------------------------------------
    Card {
        id: commands
        title: "Commands"
        gpis: [startTape, talkback, auxPort, onAir]
        subtitle: "GPIOutputCommand, GPIInputCommand, GPIAutoDetect"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop

        GPIOutputCommand {
            id: startTape
            property bool ready: false
            name: "StartTape"
            onInitComplete: { ready = true; demo.observe("GPIOutputCommand", name, "isValid", isValid) }
            onStateChanged: demo.observe("GPIOutputCommand", name, "state", state)
        }
        GPIInputCommand {
            id: talkback
            property bool ready: false
            name: "Talkback"
            onInitComplete: { ready = true; demo.observe("GPIInputCommand", name, "isValid", isValid) }
            onStateChanged: demo.observe("GPIInputCommand", name, "state", state)
        }
        GPIAutoDetect {
            id: auxPort
            property bool ready: false
            name: "AuxPort1"
            onInitComplete: { ready = true; demo.observe("GPIAutoDetect", name, "isValid", isValid) }
            onStateChanged: demo.observe("GPIAutoDetect", name, "state", state)
        }
        GPIOutputBool {
            id: onAir
            property bool ready: false
            name: "OnAirLight"
            onInitComplete: { ready = true; demo.observe("GPIOutputBool", name, "isValid", isValid) }
            onStateChanged: demo.observe("GPIOutputBool", name, "state", state)
        }

        RowLayout {
            // Held while pressed: a command is a pulse of the operator's length.
            Button {
                text: startTape.name
                onPressed: startTape.state = 1
                onReleased: startTape.state = 0
                onCanceled: startTape.state = 0
            }
            Led { on: startTape.state !== 0; litColor: Theme.good }
            Button {
                text: talkback.name
                onPressed: talkback.state = 1
                onReleased: talkback.state = 0
                onCanceled: talkback.state = 0
            }
            Led { on: talkback.state !== 0; litColor: Theme.good }
        }
        RowLayout {
            Button {
                text: auxPort.name
                onClicked: auxPort.state = auxPort.state ? 0 : 1
            }
            Led { on: auxPort.state !== 0; litColor: Theme.good }
            Button {
                text: "Pulse " + onAir.name
                onClicked: onAir.pulseState(400)
            }
            // What a second page shows of the on-air light: it adopts the
            // light's state instead of switching it off as it opens.
            GPIOutputBool {
                id: onAirTally
                name: onAir.name
                adoptState: true
            }
            Led { on: onAirTally.state !== 0 }
            Label { text: "second page"; color: Theme.dim }
        }
    }

    // ---- GPI list -------------------------------------------------------------
    Card {
        id: lists
        title: "GPI list"
        gpis: [gpiList, picked.key, picked.led]
        subtitle: "GPIList picks a key to follow"
        Layout.columnSpan: 3
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop

        GPIList {
            id: gpiList
            property bool ready: false
            type: "GPIT_InputBool"
            onInitListComplete: { ready = true; demo.observe("GPIList", "", "type", type) }
            onListChanged: demo.observe("GPIList", "", "list", list)
        }

        RowLayout {
            ComboBox {
                id: typeBox
                Layout.preferredWidth: 200
                model: ["GPIT_OutputBool", "GPIT_InputBool", "GPIT_OutputHandle",
                    "GPIT_InputHandle", "GPIT_Sensor", "GPIT_SynchroByOr", "GPIT_SynchroByAnd",
                    "GPIT_SynchroByExcl", "GPIT_InputWheel", "GPIT_OutputText",
                    "GPIT_OutputCommand", "GPIT_InputCommand", "GPIT_AutoDetect"]
                currentIndex: model.indexOf(gpiList.type)
                onActivated: gpiList.type = currentText
            }
            ComboBox {
                id: listBox
                Layout.preferredWidth: 200
                model: gpiList.list
            }
            Button {
                text: "Follow as key"
                enabled: listBox.currentText !== ""
                onClicked: picked.keyName = listBox.currentText
            }
            KeyStrip { id: picked; keyName: "Mute1"; Layout.fillWidth: true }
        }
    }
}
