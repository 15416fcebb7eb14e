// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtTest 1.2
import GPIEnumerator 1.0
import GPISimulator 1.0

// A TestCase with fresh simulated hardware for every test and helpers that
// create GPI objects as a QML document would and wait until they are connected.
TestCase {
    id: root

    readonly property url configPath: Qt.resolvedUrl("data/gpis.json")

    property Component outputBool: Component { GPIOutputBool {} }
    property Component inputBool: Component { GPIInputBool {} }
    property Component inputHandle: Component { GPIInputHandle {} }
    property Component outputHandle: Component { GPIOutputHandle {} }
    property Component gpiList: Component { GPIList {} }
    property Component sensor: Component { GPISensor {} }
    property Component inputWheel: Component { GPIInputWheel {} }
    property Component outputText: Component { GPIOutputText {} }
    property Component outputCommand: Component { GPIOutputCommand {} }
    property Component autoDetect: Component { GPIAutoDetect {} }
    property Component inputCommand: Component { GPIInputCommand {} }
    property Component spyComponent: Component { SignalSpy {} }

    // Objects of earlier tests that are still alive keep their retired GPIs.
    function init() {
        verify(GpiSimulator.configure(configPath), GpiSimulator.configError)
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, root, { "target": target, "signalName": signalName })
    }

    function make(component) {
        const object = createTemporaryObject(component, root)
        verify(object, "the type can be created")
        return object
    }

    // Sets the name and waits for the creation that it starts to complete.
    function connectTo(object, name) {
        const done = spy(object, "initComplete")
        object.name = name
        done.wait()
        compare(object.name, name)
        return object
    }

    function connected(component, name) {
        return connectTo(make(component), name)
    }

    // The display's lines as the plug-in holds them, without the line feeds.
    function lines(text) {
        const parts = text.split("\n")
        parts.pop()
        return parts
    }
}
