// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQml 2.0
import GPIEnumerator 1.0

// Every type on a GPI of its own type that the simulator serves, the module
// imported alone: each finds its GPI (status Ready), the list lists, QML's
// writes reach the hardware, and the hardware's changes reach QML. Exits with
// 0 once all have, 1 on the first fault. The hardware object is the host's.
QtObject {
    id: host

    property int completed: 0
    readonly property int objects: 11
    // The hardware changes still to arrive.
    property var awaited: ({})

    function fail(why) {
        console.error("rows.qml: " + why)
        Qt.exit(1)
    }

    function ready(object, what) {
        // A list makes no lookup of its own: only its status tells.
        if (object.status !== GPIInputBool.Ready || (object !== list && object.isValid !== 1))
            return fail(what + " is not served (status " + object.status + ", "
                        + object.errorString + ")")
        completed += 1
        console.log("rows.qml: " + what + " ready (" + completed + "/" + objects + ")")
        if (completed === objects)
            play()
    }

    function play() {
        if (list.list.indexOf("Play") < 0)
            return fail("the list of buttons lists " + JSON.stringify(list.list))
        // QML's writes: direct calls, done when they return.
        lamp.state = 1
        if (hardware.state("PlayLED") !== 1)
            return fail("the lamp's state did not reach the hardware")
        motor.value = 1
        if (hardware.handleValue("MotorFader1") !== 1023)
            return fail("the motor fader's value did not reach the hardware")
        display.qSetOutputText(0, 0, "Hello")
        if (hardware.displayLines("MainDisplay")[0].indexOf("Hello") !== 0)
            return fail("the text did not reach the display")
        tape.state = 1
        if (hardware.state("StartTape") !== 1)
            return fail("the command's state did not reach the hardware")
        // The hardware's changes, which arrive through the inputs' events.
        awaited = { "key": true, "fader": true, "wheel": true, "sensor": true }
        if (!hardware.press("Play") || !hardware.moveFader("Fader1", 512)
                || !hardware.turnWheel("JogWheel", 3) || !hardware.setSensor("Temperature", 30))
            fail("the simulator does not serve the GPIs")
    }

    function arrived(what) {
        if (!awaited[what])
            return
        delete awaited[what]
        console.log("rows.qml: the hardware change of " + what + " arrived")
        if (Object.keys(awaited).length === 0)
            Qt.exit(0)
    }

    property GPIInputBool key: GPIInputBool {
        name: "Play"
        onInitComplete: host.ready(this, "Play")
        onStateChanged: if (state === 1) host.arrived("key")
    }
    property GPIInputHandle fader: GPIInputHandle {
        name: "Fader1"
        onInitComplete: host.ready(this, "Fader1")
        onValueChanged: host.arrived("fader")
    }
    property GPIInputWheel wheel: GPIInputWheel {
        name: "JogWheel"
        onInitComplete: host.ready(this, "JogWheel")
        onStateChanged: host.arrived("wheel")
    }
    property GPISensor sensor: GPISensor {
        name: "Temperature"
        onInitComplete: host.ready(this, "Temperature")
        onValueChanged: host.arrived("sensor")
    }
    property GPIInputCommand remote: GPIInputCommand {
        name: "RemoteStart"
        onInitComplete: host.ready(this, "RemoteStart")
    }
    property GPIOutputBool lamp: GPIOutputBool {
        name: "PlayLED"
        onInitComplete: host.ready(this, "PlayLED")
    }
    property GPIOutputHandle motor: GPIOutputHandle {
        name: "MotorFader1"
        onInitComplete: host.ready(this, "MotorFader1")
    }
    property GPIOutputText display: GPIOutputText {
        name: "MainDisplay"
        onInitComplete: host.ready(this, "MainDisplay")
    }
    property GPIOutputCommand tape: GPIOutputCommand {
        name: "StartTape"
        onInitComplete: host.ready(this, "StartTape")
    }
    property GPIAutoDetect aux: GPIAutoDetect {
        name: "AuxPort1"
        onInitComplete: host.ready(this, "AuxPort1")
    }
    property GPIList list: GPIList {
        type: "GPIT_InputBool"
        onInitListComplete: host.ready(this, "the list of buttons")
    }
}
