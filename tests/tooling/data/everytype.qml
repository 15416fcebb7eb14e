import QtQuick 2.11
import GPIEnumerator 1.0
import GPISimulator 1.0

// Every property of the modules' types read through an id and used as a
// value of its type, and every result type of the simulator's methods.
Item {
    id: root

    GPIOutputBool { id: lamp; name: "Lamp1" }
    GPIOutputCommand { id: command; name: "Command1" }
    GPIInputCommand { id: inputCommand; name: "InputCommand1" }
    GPIAutoDetect { id: autoDetect; name: "Auto1" }
    GPIOutputHandle { id: motor; name: "Motor1" }
    GPIOutputText { id: display; name: "Display1" }
    GPIInputBool { id: key; name: "Key1" }
    GPIInputHandle { id: fader; name: "Fader1" }
    GPIInputWheel { id: wheel; name: "Wheel1" }
    GPISensor { id: sensor; name: "Sensor1" }
    GPIList { id: gpis; type: "GPIT_InputBool" }

    property string names: lamp.name + command.name + gpis.type + display.text
    property int states: lamp.state + command.state + inputCommand.state + autoDetect.state
                         + key.state + wheel.state + lamp.isValid
    property int size: display.countLines * display.countChars
    property string values: fader.value.toFixed(2) + sensor.value.toFixed(2)
                            + motor.value.toFixed(2)
    property int listed: gpis.list.length
    property string first: gpis.list.join(",")
    property string led: key.properLEDGPIName().toUpperCase()
    property string error: GpiSimulator.configError.toUpperCase()
    property int served: GpiSimulator.gpiNames("").length
    property int lines: GpiSimulator.displayLines("Display1").length
    property bool pressed: GpiSimulator.press("Key1") && GpiSimulator.isPulsing("Lamp1")
    property real reading: GpiSimulator.sensorValue("Sensor1").toFixed(1)
}
