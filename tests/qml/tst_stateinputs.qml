// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtTest 1.2
import GPIEnumerator 1.0
import GPISimulator 1.0

GpiTestCase {
    id: testCase
    name: "StateInputs"

    function test_state_follows_the_key() {
        const key = connected(inputBool, "Key")
        compare(key.isValid, 1)
        compare(key.state, 0)
        const changed = spy(key, "stateChanged")
        verify(GpiSimulator.press("Key"))
        changed.wait()
        compare(key.state, 1)
        verify(GpiSimulator.release("Key"))
        changed.wait()
        compare(key.state, 0)
        compare(changed.count, 2)
    }

    // Each change the handler sees carries its count and the worker's time,
    // which never goes back and reads as the wall-clock time of the change.
    function test_time_and_count_of_each_change() {
        var key = connected(inputBool, "Plain")
        var seen = []
        key.changeSeen.connect(function () { seen.push([key.changeCount, key.changeTime]) })
        var start = new Date()
        GpiSimulator.press("Plain")
        tryVerify(function () { return seen.length >= 1 }, 5000, "the press seen")
        GpiSimulator.release("Plain")
        tryVerify(function () { return seen.length >= 2 }, 5000, "the release seen")
        compare(seen[1][0], seen[0][0] + 1)
        verify(seen[1][1] >= seen[0][1], "the time never goes back")
        var when = GPIServer.dateOf(key.changeTime)
        verify(when.getTime() >= start.getTime() - 1000 && when.getTime() <= Date.now() + 1000,
               when.toISOString())
    }

    function test_every_transition_is_replayed() {
        const key = connected(inputBool, "Plain")
        const seen = []
        key.stateChanged.connect(function () { seen.push(key.state) })
        // Faster than the console reacts: the counters keep every change.
        GpiSimulator.press("Plain")
        GpiSimulator.release("Plain")
        GpiSimulator.press("Plain")
        tryVerify(function () { return seen.length >= 3 }, 5000, "three transitions seen")
        compare(seen, [1, 0, 1])
        compare(key.state, 1)
    }

    // A binding made before the set-up learns of what the set-up (and each
    // rename) read: the key is held, so the binding must not stay at 0.
    function test_binding_follows_set_up_and_rename() {
        const key = make(inputBool)
        const view = createTemporaryQmlObject(
            "import QtQml 2.0; QtObject { property var key; property int shown: key ? key.state : -1 }",
            testCase)
        view.key = key
        compare(view.shown, 0)
        const changed = spy(key, "stateChanged")
        connectTo(key, "Held")
        compare(view.shown, 1)
        compare(changed.count, 1)
        connectTo(key, "Plain")
        compare(view.shown, 0)
        compare(changed.count, 2)
    }

    function test_led_named_by_the_key_drives_its_output() {
        const key = connected(inputBool, "Key")
        compare(key.properLEDGPIName(), "KeyLED")
        const led = connected(outputBool, key.properLEDGPIName())
        compare(led.isValid, 1)
        led.state = 1
        compare(GpiSimulator.outputState("KeyLED"), 1)
        compare(connected(inputBool, "Plain").properLEDGPIName(), "")
    }

    function test_renamed_input_follows_the_new_gpi() {
        const key = connected(inputBool, "Key")
        connectTo(key, "Plain")
        compare(key.properLEDGPIName(), "")
        const changed = spy(key, "stateChanged")
        GpiSimulator.press("Plain")
        changed.wait()
        compare(key.state, 1)
    }
}
