import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import GPISimulator 1.0
import "."

// The simulated hardware: plays the controls the console listens to and shows
// what the console drives. Every change the simulator reports is logged.
Rectangle {
    id: panel

    // Bumped on every change the simulator reports; the read-outs depend on it.
    property int revision: 0
    property var types: ({})
    // The last report per GPI: a display written in several runs reports once.
    property var last: ({})

    function typeOf(name) {
        if (types[name] === undefined)
            types[name] = GpiSimulator.gpiInfo(name).type || ""
        return types[name]
    }

    function log(name, property, value) {
        const line = property + "=" + String(value)
        if (last[name] === line)
            return
        last[name] = line
        demo.hardware(name, property, value)
    }

    function report(name) {
        switch (typeOf(name)) {
        case "GPIT_InputHandle":
        case "GPIT_OutputHandle":
            log(name, "raw", GpiSimulator.handleOutput(name))
            break
        case "GPIT_Sensor":
            log(name, "reading", GpiSimulator.sensorValue(name))
            break
        case "GPIT_InputWheel":
            log(name, "position", GpiSimulator.wheelPosition(name))
            break
        case "GPIT_OutputText":
            log(name, "display", GpiSimulator.displayLines(name)
                          .map(function (line) { return line.replace(/\s+$/, "") }).join(" | "))
            break
        case "GPIT_OutputBool":
            log(name, GpiSimulator.isPulsing(name) ? "state (pulse)" : "state",
                          GpiSimulator.outputState(name))
            break
        default:
            log(name, "state", GpiSimulator.outputState(name))
            break
        }
    }

    color: Theme.hardware
    radius: 6
    border.color: Theme.hardwareBorder

    Connections {
        target: GpiSimulator
        function onChanged(name) {
            panel.revision++
            panel.report(name)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.gap
        spacing: Theme.gap

        Label {
            text: "Simulated hardware"
            color: Theme.text
            font.bold: true
            font.pixelSize: 14
        }
        Label {
            Layout.fillWidth: true
            visible: GpiSimulator.configError !== ""
            text: GpiSimulator.configError
            color: Theme.ledOn
            wrapMode: Text.Wrap
        }

        Card {
            title: "Keys"
            subtitle: "press and hold"
            fill: Qt.darker(Theme.hardware, 1.2)
            edge: Theme.hardwareBorder
            Layout.fillWidth: true
            RowLayout {
                Repeater {
                    model: ["Play", "Stop", "Record", "Mute1", "Mute2"]
                    HwButton {
                        gpi: modelData
                        led: GpiSimulator.gpiInfo(modelData).led || ""
                        revision: panel.revision
                    }
                }
            }
            GridLayout {
                columns: 3
                columnSpacing: Theme.gap
                Repeater {
                    model: ["OnAirLight", "StartTape", "Talkback", "AuxPort1", "AnyMute", "AllMuted"]
                    RowLayout {
                        spacing: 3
                        Led {
                            on: (panel.revision, GpiSimulator.outputState(modelData) !== 0)
                            litColor: index === 0 ? Theme.ledOn : Theme.good
                        }
                        Label { text: modelData; color: Theme.dim; font.pixelSize: 11; Layout.preferredWidth: 90 }
                    }
                }
            }
        }

        Card {
            title: "Faders"
            subtitle: "raw 0..1023"
            fill: Qt.darker(Theme.hardware, 1.2)
            edge: Theme.hardwareBorder
            Layout.fillWidth: true
            Repeater {
                model: ["Fader1", "Fader2"]
                RowLayout {
                    Label { text: modelData; color: Theme.text; font.family: Theme.mono; Layout.preferredWidth: 110 }
                    Slider {
                        id: fader
                        Layout.fillWidth: true
                        from: 0; to: 1023; stepSize: 1
                        value: (panel.revision, GpiSimulator.handleOutput(modelData))
                        onMoved: GpiSimulator.moveFader(modelData, Math.round(value))
                    }
                }
            }
            RowLayout {
                Label { text: "MotorFader1"; color: Theme.text; font.family: Theme.mono; Layout.preferredWidth: 110 }
                Meter {
                    Layout.fillWidth: true
                    value: (panel.revision, GpiSimulator.handleOutput("MotorFader1") / 1023)
                    label: (panel.revision, GpiSimulator.handleOutput("MotorFader1"))
                    barColor: Theme.warn
                }
            }
        }

        Card {
            title: "Jog wheel & temperature"
            fill: Qt.darker(Theme.hardware, 1.2)
            edge: Theme.hardwareBorder
            Layout.fillWidth: true
            RowLayout {
                spacing: 2 * Theme.gap
                Dial {
                    id: wheel
                    // 16 detents a turn; the wheel is endless.
                    property int last: 0
                    implicitWidth: 72; implicitHeight: 72
                    from: 0; to: 16; stepSize: 1
                    snapMode: Dial.SnapAlways
                    wrap: true
                    onMoved: {
                        let steps = Math.round(value) - last
                        if (steps > 8) steps -= 16
                        if (steps < -8) steps += 16
                        last = Math.round(value)
                        if (steps !== 0)
                            GpiSimulator.turnWheel("JogWheel", steps)
                    }
                }
                ColumnLayout {
                    Label {
                        text: "JogWheel " + (panel.revision, GpiSimulator.wheelPosition("JogWheel"))
                        color: Theme.text
                        font.family: Theme.mono
                    }
                    RowLayout {
                        Button { text: "\u25c0"; onClicked: GpiSimulator.turnWheel("JogWheel", -1) }
                        Button { text: "\u25b6"; onClicked: GpiSimulator.turnWheel("JogWheel", 1) }
                    }
                }
            }
            RowLayout {
                Label {
                    text: "Temperature " + (panel.revision, GpiSimulator.sensorValue("Temperature")).toFixed(1) + " \u00b0C"
                    color: Theme.text
                    font.family: Theme.mono
                    Layout.preferredWidth: 170
                }
                Slider {
                    Layout.fillWidth: true
                    from: -20; to: 80
                    value: (panel.revision, GpiSimulator.sensorValue("Temperature"))
                    onMoved: GpiSimulator.setSensor("Temperature", value)
                }
            }
        }

        Card {
            title: "MainDisplay"
            subtitle: "what the console wrote"
            fill: Qt.darker(Theme.hardware, 1.2)
            edge: Theme.hardwareBorder
            Layout.fillWidth: true
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: screen.implicitHeight + 12
                color: "#07100d"
                radius: 4
                border.color: "#1d3b30"
                Label {
                    id: screen
                    x: 6; y: 6
                    text: (panel.revision, GpiSimulator.displayLines("MainDisplay").join("\n"))
                    color: Theme.display
                    font.family: Theme.mono
                    font.pixelSize: 10
                }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
