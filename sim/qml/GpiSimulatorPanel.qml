// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.0
import GPISimulator 1.0

// The simulated hardware of whatever GPIs the simulator serves, for a spare
// window beside one's own application: keys to press and hold, faders, wheels
// and sensors to move, and the lamps, motor faders and text displays that the
// application drives. Rebuilt whenever the simulator is configured anew.
Pane {
    id: panel

    // The panel's own state, not part of its interface.
    QtObject {
        id: d

        // The GPIs of each section, as GpiSimulator.gpiInfo() describes them.
        // Replaced only when they change, so that a new configuration of the same
        // GPIs keeps the controls.
        property var sections: ({ keys: [], lamps: [], faders: [], motorFaders: [], wheels: [],
                                  sensors: [], displays: [] })

        function rebuild() {
            const infos = function (type) {
                return GpiSimulator.gpiNames(type).map(function (name) {
                    return GpiSimulator.gpiInfo(name)
                })
            }
            const keys = infos("GPIT_InputBool")
            // A key's LED is shown at the key.
            const keyLeds = keys.map(function (key) { return key.led || "" })
            const built = {
                keys: keys,
                lamps: infos("GPIT_OutputBool")
                    .filter(function (info) { return keyLeds.indexOf(info.name) < 0 })
                    .concat(infos("GPIT_OutputCommand"), infos("GPIT_InputCommand"),
                            infos("GPIT_AutoDetect"), infos("GPIT_SynchroByOr"),
                            infos("GPIT_SynchroByAnd"), infos("GPIT_SynchroByExcl")),
                faders: infos("GPIT_InputHandle"),
                motorFaders: infos("GPIT_OutputHandle"),
                wheels: infos("GPIT_InputWheel"),
                sensors: infos("GPIT_Sensor"),
                displays: infos("GPIT_OutputText")
            }
            if (JSON.stringify(built) !== JSON.stringify(d.sections))
                d.sections = built
        }
    }

    // Connected by hand, as SimGpiWatch says why.
    Component.onCompleted: {
        d.rebuild()
        GpiSimulator.configured.connect(d.rebuild)
    }
    Component.onDestruction: GpiSimulator.configured.disconnect(d.rebuild)

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 8

            Label {
                objectName: "configError"
                Layout.fillWidth: true
                visible: text !== ""
                text: GpiSimulator.configError
                color: "#ff4d3d"
                wrapMode: Text.Wrap
            }

            GroupBox {
                title: "Keys"
                visible: d.sections.keys.length > 0
                Layout.fillWidth: true
                Flow {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: d.sections.keys
                        ColumnLayout {
                            id: key
                            readonly property string name: modelData.name
                            readonly property string led: modelData.led || ""
                            spacing: 2
                            SimGpiWatch { id: keyWatch; name: key.name }
                            SimGpiWatch { id: ledWatch; name: key.led }
                            Button {
                                objectName: "key:" + key.name
                                text: key.name
                                down: pressed || (keyWatch.revision, GpiSimulator.outputState(key.name) !== 0)
                                onPressed: GpiSimulator.press(key.name)
                                onReleased: GpiSimulator.release(key.name)
                                onCanceled: GpiSimulator.release(key.name)
                            }
                            SimLamp {
                                objectName: "lamp:" + key.led
                                Layout.alignment: Qt.AlignHCenter
                                visible: key.led !== ""
                                on: (ledWatch.revision, GpiSimulator.outputState(key.led) !== 0)
                            }
                        }
                    }
                }
            }

            GroupBox {
                title: "Lamps"
                visible: d.sections.lamps.length > 0
                Layout.fillWidth: true
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: d.sections.lamps
                        Row {
                            id: lamp
                            readonly property string name: modelData.name
                            spacing: 4
                            SimGpiWatch { id: lampWatch; name: lamp.name }
                            SimLamp {
                                objectName: "lamp:" + lamp.name
                                anchors.verticalCenter: parent.verticalCenter
                                litColor: "#58d68d"
                                on: (lampWatch.revision, GpiSimulator.outputState(lamp.name) !== 0)
                            }
                            Label { text: lamp.name }
                        }
                    }
                }
            }

            GroupBox {
                title: "Faders"
                visible: d.sections.faders.length + d.sections.motorFaders.length > 0
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    Repeater {
                        model: d.sections.faders
                        RowLayout {
                            id: fader
                            readonly property var gpi: modelData
                            readonly property string name: gpi.name
                            SimGpiWatch { id: faderWatch; name: fader.name }
                            Label { text: fader.name; Layout.preferredWidth: 110 }
                            Slider {
                                objectName: "fader:" + fader.name
                                Layout.fillWidth: true
                                from: fader.gpi.min
                                to: fader.gpi.max
                                stepSize: 1
                                value: (faderWatch.revision, GpiSimulator.handleOutput(fader.name))
                                onMoved: GpiSimulator.moveFader(fader.name, Math.round(value))
                            }
                            Label { text: (faderWatch.revision, GpiSimulator.handleOutput(fader.name)) }
                        }
                    }
                    // Motor faders: moved by the application.
                    Repeater {
                        model: d.sections.motorFaders
                        RowLayout {
                            id: motor
                            readonly property var gpi: modelData
                            readonly property string name: gpi.name
                            SimGpiWatch { id: motorWatch; name: motor.name }
                            Label { text: motor.name; Layout.preferredWidth: 110 }
                            ProgressBar {
                                objectName: "motor:" + motor.name
                                Layout.fillWidth: true
                                from: motor.gpi.min
                                to: motor.gpi.max
                                value: (motorWatch.revision, GpiSimulator.handleOutput(motor.name))
                            }
                            Label { text: (motorWatch.revision, GpiSimulator.handleOutput(motor.name)) }
                        }
                    }
                }
            }

            GroupBox {
                title: "Wheels"
                visible: d.sections.wheels.length > 0
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    Repeater {
                        model: d.sections.wheels
                        RowLayout {
                            id: wheel
                            readonly property string name: modelData.name
                            SimGpiWatch { id: wheelWatch; name: wheel.name }
                            Label { text: wheel.name; Layout.preferredWidth: 110 }
                            Button {
                                objectName: "wheel:" + wheel.name + ":back"
                                text: "\u25c0"
                                onClicked: GpiSimulator.turnWheel(wheel.name, -1)
                            }
                            Label {
                                objectName: "wheel:" + wheel.name
                                text: (wheelWatch.revision, GpiSimulator.wheelPosition(wheel.name))
                                horizontalAlignment: Text.AlignHCenter
                                Layout.preferredWidth: 48
                            }
                            Button {
                                objectName: "wheel:" + wheel.name + ":forward"
                                text: "\u25b6"
                                onClicked: GpiSimulator.turnWheel(wheel.name, 1)
                            }
                        }
                    }
                }
            }

            GroupBox {
                title: "Sensors"
                visible: d.sections.sensors.length > 0
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    Repeater {
                        model: d.sections.sensors
                        RowLayout {
                            id: sensor
                            readonly property var gpi: modelData
                            readonly property string name: gpi.name
                            SimGpiWatch { id: sensorWatch; name: sensor.name }
                            Label { text: sensor.name; Layout.preferredWidth: 110 }
                            Slider {
                                objectName: "sensor:" + sensor.name
                                Layout.fillWidth: true
                                from: sensor.gpi.min
                                to: sensor.gpi.max
                                value: (sensorWatch.revision, GpiSimulator.sensorValue(sensor.name))
                                onMoved: GpiSimulator.setSensor(sensor.name, value)
                            }
                            Label {
                                text: (sensorWatch.revision, GpiSimulator.sensorValue(sensor.name)).toFixed(1)
                            }
                        }
                    }
                }
            }

            GroupBox {
                title: "Displays"
                visible: d.sections.displays.length > 0
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    Repeater {
                        model: d.sections.displays
                        ColumnLayout {
                            id: display
                            readonly property string name: modelData.name
                            SimGpiWatch { id: displayWatch; name: display.name }
                            Label { text: display.name }
                            Rectangle {
                                implicitWidth: screen.implicitWidth + 12
                                implicitHeight: screen.implicitHeight + 12
                                color: "#07100d"
                                radius: 4
                                Label {
                                    id: screen
                                    objectName: "display:" + display.name
                                    x: 6
                                    y: 6
                                    text: (displayWatch.revision, GpiSimulator.displayLines(display.name).join("\n"))
                                    color: "#6cf0c2"
                                    font.family: "monospace"
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
