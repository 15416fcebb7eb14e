import QtQuick 2.11
import QtQuick.Window 2.11
import GPIEnumerator 1.0
import GPISimulator 1.0   // the simulated hardware, for work without a console

Window {
    width: 240
    height: 160
    visible: true
    title: "Play"

    // The key lights its LED while it is down.
    GPIInputBool { name: "Play"; onStateChanged: lamp.state = state }
    GPIOutputBool { id: lamp; name: "PlayLED" }

    Rectangle {
        anchors.fill: parent
        color: lamp.state ? "orange" : "dimgray"
        // The simulator plays the key; GpiSimulatorPanel shows all of its hardware.
        MouseArea {
            anchors.fill: parent
            onPressed: GpiSimulator.press("Play")
            onReleased: GpiSimulator.release("Play")
        }
    }
}
