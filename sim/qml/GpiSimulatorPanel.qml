import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import GPISimulator 1.0

// The simulated hardware of whatever GPIs the simulator serves, for a spare
// window beside one's own application: keys to press and hold, faders, wheels
// and sensors to move, and the lamps, motor faders and text displays that the
// application drives. Rebuilt whenever the simulator is configured anew.
Pane {
    id: panel

    // The width of the name before a fader, a wheel or a sensor.
    property real nameWidth: 110

    // The panel's own state, not part of its interface.
    QtObject {
        id: d

        // Bumped on every change the simulator reports; the read-outs depend on it.
        property int revision: 0
        // Bumped on every configuration; what is read from it depends on it.
        property int configuration: 0
        // The GPIs of each section. Replaced only when the names change, so that
        // a new configuration of the same GPIs keeps the controls and updates them.
        property var sections: ({ keys: [], lamps: [], faders: [], motorFaders: [], wheels: [],
                                  sensors: [], displays: [] })

        function info(name) {
            return (d.configuration, GpiSimulator.gpiInfo(name))
        }

        function rebuild() {
            const names = function (type) { return GpiSimulator.gpiNames(type) }
            const keys = names("GPIT_InputBool")
            // A key's LED is shown at the key.
            const keyLeds = keys.map(function (key) { return GpiSimulator.gpiInfo(key).led || "" })
            const built = {
                keys: keys,
                lamps: names("GPIT_OutputBool")
                    .filter(function (name) { return keyLeds.indexOf(name) < 0 })
                    .concat(names("GPIT_OutputCommand"), names("GPIT_InputCommand"),
                            names("GPIT_AutoDetect"), names("GPIT_SynchroByOr"),
                            names("GPIT_SynchroByAnd"), names("GPIT_SynchroByExcl")),
                faders: names("GPIT_InputHandle"),
                motorFaders: names("GPIT_OutputHandle"),
                wheels: names("GPIT_InputWheel"),
                sensors: names("GPIT_Sensor"),
                displays: names("GPIT_OutputText")
            }
            if (JSON.stringify(built) !== JSON.stringify(d.sections))
                d.sections = built
            d.configuration++
        }
    }

    Component.onCompleted: d.rebuild()

    Connections {
        target: GpiSimulator
        function onChanged() { d.revision++ }
        function onConfigured() { d.rebuild() }
    }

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
                            readonly property string led: d.info(modelData).led || ""
                            spacing: 2
                            Button {
                                objectName: "key:" + modelData
                                text: modelData
                                down: pressed || (d.revision, GpiSimulator.outputState(modelData) !== 0)
                                onPressed: GpiSimulator.press(modelData)
                                onReleased: GpiSimulator.release(modelData)
                                onCanceled: GpiSimulator.release(modelData)
                            }
                            SimLamp {
                                objectName: "lamp:" + key.led
                                Layout.alignment: Qt.AlignHCenter
                                visible: key.led !== ""
                                on: (d.revision, GpiSimulator.outputState(key.led) !== 0)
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
                            spacing: 4
                            SimLamp {
                                objectName: "lamp:" + modelData
                                anchors.verticalCenter: parent.verticalCenter
                                litColor: "#58d68d"
                                on: (d.revision, GpiSimulator.outputState(modelData) !== 0)
                            }
                            Label { text: modelData }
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
                            Label { text: modelData; Layout.preferredWidth: panel.nameWidth }
                            Slider {
                                objectName: "fader:" + modelData
                                Layout.fillWidth: true
                                from: d.info(modelData).min
                                to: d.info(modelData).max
                                stepSize: 1
                                value: (d.revision, GpiSimulator.handleOutput(modelData))
                                onMoved: GpiSimulator.moveFader(modelData, Math.round(value))
                            }
                            Label { text: (d.revision, GpiSimulator.handleOutput(modelData)) }
                        }
                    }
                    // Motor faders: moved by the application.
                    Repeater {
                        model: d.sections.motorFaders
                        RowLayout {
                            Label { text: modelData; Layout.preferredWidth: panel.nameWidth }
                            ProgressBar {
                                objectName: "motor:" + modelData
                                Layout.fillWidth: true
                                from: d.info(modelData).min
                                to: d.info(modelData).max
                                value: (d.revision, GpiSimulator.handleOutput(modelData))
                            }
                            Label { text: (d.revision, GpiSimulator.handleOutput(modelData)) }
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
                            Label { text: modelData; Layout.preferredWidth: panel.nameWidth }
                            Button {
                                objectName: "wheel:" + modelData + ":back"
                                text: "\u25c0"
                                onClicked: GpiSimulator.turnWheel(modelData, -1)
                            }
                            Label {
                                objectName: "wheel:" + modelData
                                text: (d.revision, GpiSimulator.wheelPosition(modelData))
                                horizontalAlignment: Text.AlignHCenter
                                Layout.preferredWidth: 48
                            }
                            Button {
                                objectName: "wheel:" + modelData + ":forward"
                                text: "\u25b6"
                                onClicked: GpiSimulator.turnWheel(modelData, 1)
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
                            Label { text: modelData; Layout.preferredWidth: panel.nameWidth }
                            Slider {
                                objectName: "sensor:" + modelData
                                Layout.fillWidth: true
                                from: d.info(modelData).min
                                to: d.info(modelData).max
                                value: (d.revision, GpiSimulator.sensorValue(modelData))
                                onMoved: GpiSimulator.setSensor(modelData, value)
                            }
                            Label {
                                text: (d.revision, GpiSimulator.sensorValue(modelData)).toFixed(1)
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
                            Label { text: modelData }
                            Rectangle {
                                implicitWidth: screen.implicitWidth + 12
                                implicitHeight: screen.implicitHeight + 12
                                color: "#07100d"
                                radius: 4
                                Label {
                                    id: screen
                                    objectName: "display:" + modelData
                                    x: 6
                                    y: 6
                                    text: (d.revision, GpiSimulator.displayLines(modelData).join("\n"))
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
