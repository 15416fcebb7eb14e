// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtTest 1.2
import GPIEnumerator 1.0
import GPISimulator 1.0

TestCase {
    id: root
    name: "Consumer"

    Component { id: keyComponent; GPIInputBool {} }
    Component { id: lampComponent; GPIOutputBool {} }
    Component { id: spyComponent; SignalSpy {} }

    function connected(component, gpi) {
        const object = createTemporaryObject(component, root)
        const done = createTemporaryObject(spyComponent, root,
                                           { "target": object, "signalName": "initComplete" })
        object.name = gpi
        done.wait()
        compare(object.isValid, 1, gpi + " is served")
        return object
    }

    function test_a_key_pressed_from_cpp_reaches_qml() {
        const key = connected(keyComponent, "Play")
        verify(hardware.press("Play"))
        tryCompare(key, "state", 1)
        verify(GpiSimulator.release("Play"))
        tryCompare(key, "state", 0)
    }

    function test_a_lamp_set_from_qml_reaches_cpp() {
        const lamp = connected(lampComponent, "OnAirLight")
        lamp.state = 1
        compare(hardware.state("OnAirLight"), 1)
        compare(GpiSimulator.outputState("OnAirLight"), 1)
    }
}
