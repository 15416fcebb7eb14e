// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.11
import QtTest 1.2
import GPIEnumerator 1.0
import GPISimulator 1.0

// Run by qmltestrunner against a folder that holds nothing but copies of the
// installed modules' folders, as an application's bundle does: both modules
// load from there, meet in one simulator, and the panel's Qt Quick imports
// resolve.
TestCase {
    id: root
    name: "Deployed"

    Component { id: keyComponent; GPIInputBool {} }
    Component { id: lampComponent; GPIOutputBool {} }
    Component { id: panelComponent; GpiSimulatorPanel {} }
    Component { id: spyComponent; SignalSpy {} }

    function connected(component, gpi) {
        var object = createTemporaryObject(component, root)
        var done = createTemporaryObject(spyComponent, root,
                                         { "target": object, "signalName": "initComplete" })
        object.name = gpi
        done.wait()
        compare(object.isValid, 1, gpi + " is served")
        return object
    }

    function test_a_key_and_a_lamp() {
        var key = connected(keyComponent, "Play")
        verify(GpiSimulator.press("Play"))
        tryCompare(key, "state", 1)
        var lamp = connected(lampComponent, "OnAirLight")
        lamp.state = 1
        compare(GpiSimulator.outputState("OnAirLight"), 1)
    }

    function test_the_panel() {
        verify(createTemporaryObject(panelComponent, root))
    }
}
