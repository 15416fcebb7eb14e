// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQml 2.0
import GPIEnumerator 1.0
import GPISimulator 1.0

// The console application's use of the module in brief: a key and its LED,
// both served by the simulator, the lamp following the key. Exits with 0 once
// the lamp has followed a press, 1 on any fault.
QtObject {
    id: host

    property bool pressed: false
    // Set by each object's completed lookup: valid alone can precede it, and a
    // write made meanwhile is held until the lookup is swapped in.
    property int completed: 0

    function fail(why) {
        console.error("host.qml: " + why)
        Qt.exit(1)
    }

    function connected() {
        completed += 1
        if (completed < 2 || pressed)
            return
        pressed = true
        if (!GpiSimulator.press("Play"))
            fail("the simulator has no key Play")
    }

    property GPIInputBool key: GPIInputBool {
        name: "Play"
        onInitComplete: isValid === 1 ? host.connected() : host.fail("Play is not served")
        onStateChanged: {
            if (state !== 1)
                return
            host.lamp.state = 1
            if (GpiSimulator.outputState("PlayLED") === 1)
                Qt.exit(0)
            else
                host.fail("the lamp did not follow the key")
        }
    }

    property GPIOutputBool lamp: GPIOutputBool {
        name: "PlayLED"
        onInitComplete: isValid === 1 ? host.connected() : host.fail("PlayLED is not served")
    }
}
