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

    // Bumped on every change the simulator reports; the read-outs depend on it.
    property int revision: 0
    // Bumped on every configuration; what is read from the configuration
    // depends on it.
    property int configuration: 0
    // The width of the name before a fader, a wheel or a sensor.
    property real nameWidth: 110

    function info(name) {
        return (panel.configuration, GpiSimulator.gpiInfo(name))
    }

    // The GPIs of each section. Replaced only when the names change, so that a
    // new configuration of the same GPIs keeps the controls and updates them.
    property var sections: ({})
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
        if (JSON.stringify(built) !== JSON.stringify(sections))
            sections = built
        configuration++
    }

    readonly property var keys: sections.keys || []
    readonly property var lamps: sections.lamps || []
    readonly property var faders: sections.faders || []
    readonly property var motorFaders: sections.motorFaders || []
    readonly property var wheels: sections.wheels || []
    readonly property var sensors: sections.sensors || []
    readonly property var displays: sections.displays || []

    Component.onCompleted: rebuild()

    Connections {
        target: GpiSimulator
        function onChanged() { panel.revision++ }
        function onConfigured() { panel.rebuild() }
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
                visible: panel.keys.length > 0
                Layout.fillWidth: true
                Flow {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: panel.keys
                        ColumnLayout {
                            id: key
                            readonly property string led: panel.info(modelData).led || ""
                            spacing: 2
                            Button {
                                objectName: "key:" + modelData
                                text: modelData
                                down: pressed || (panel.revision, GpiSimulator.outputState(modelData) !== 0)
                                onPressed: GpiSimulator.press(modelData)
                                onReleased: GpiSimulator.release(modelData)
                                onCanceled: GpiSimulator.release(modelData)
                            }
                            SimLamp {
                                objectName: "lamp:" + key.led
                                Layout.alignment: Qt.AlignHCenter
                                visible: key.led !== ""
                                on: (panel.revision, GpiSimulator.outputState(key.led) !== 0)
                            }
                        }
                    }
                }
            }

            GroupBox {
                title: "Lamps"
                visible: panel.lamps.length > 0
                Layout.fillWidth: true
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: panel.lamps
                        Row {
                            spacing: 4
                            SimLamp {
                                objectName: "lamp:" + modelData
                                anchors.verticalCenter: parent.verticalCenter
                                litColor: "#58d68d"
                                on: (panel.revision, GpiSimulator.outputState(modelData) !== 0)
                            }
                            Label { text: modelData }
                        }
                    }
                }
            }

            GroupBox {
                title: "Faders"
                visible: panel.faders.length + panel.motorFaders.length > 0
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    Repeater {
                        model: panel.faders
                        RowLayout {
                            Label { text: modelData; Layout.preferredWidth: panel.nameWidth }
                            Slider {
                                objectName: "fader:" + modelData
                                Layout.fillWidth: true
                                from: panel.info(modelData).min
                                to: panel.info(modelData).max
                                stepSize: 1
                                value: (panel.revision, GpiSimulator.handleOutput(modelData))
                                onMoved: GpiSimulator.moveFader(modelData, Math.round(value))
                            }
                            Label { text: (panel.revision, GpiSimulator.handleOutput(modelData)) }
                        }
                    }
                    // Motor faders: moved by the application.
                    Repeater {
                        model: panel.motorFaders
                        RowLayout {
                            Label { text: modelData; Layout.preferredWidth: panel.nameWidth }
                            ProgressBar {
                                objectName: "motor:" + modelData
                                Layout.fillWidth: true
                                from: panel.info(modelData).min
                                to: panel.info(modelData).max
                                value: (panel.revision, GpiSimulator.handleOutput(modelData))
                            }
                            Label { text: (panel.revision, GpiSimulator.handleOutput(modelData)) }
                        }
                    }
                }
            }

            GroupBox {
                title: "Wheels"
                visible: panel.wheels.length > 0
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    Repeater {
                        model: panel.wheels
                        RowLayout {
                            Label { text: modelData; Layout.preferredWidth: panel.nameWidth }
                            Button {
                                objectName: "wheel:" + modelData + ":back"
                                text: "\u25c0"
                                onClicked: GpiSimulator.turnWheel(modelData, -1)
                            }
                            Label {
                                objectName: "wheel:" + modelData
                                text: (panel.revision, GpiSimulator.wheelPosition(modelData))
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
                visible: panel.sensors.length > 0
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    Repeater {
                        model: panel.sensors
                        RowLayout {
                            Label { text: modelData; Layout.preferredWidth: panel.nameWidth }
                            Slider {
                                objectName: "sensor:" + modelData
                                Layout.fillWidth: true
                                from: panel.info(modelData).min
                                to: panel.info(modelData).max
                                value: (panel.revision, GpiSimulator.sensorValue(modelData))
                                onMoved: GpiSimulator.setSensor(modelData, value)
                            }
                            Label {
                                text: (panel.revision, GpiSimulator.sensorValue(modelData)).toFixed(1)
                            }
                        }
                    }
                }
            }

            GroupBox {
                title: "Displays"
                visible: panel.displays.length > 0
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    Repeater {
                        model: panel.displays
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
                                    text: (panel.revision, GpiSimulator.displayLines(modelData).join("\n"))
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
