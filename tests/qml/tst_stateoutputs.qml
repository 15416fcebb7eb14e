// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtTest 1.2
import GPIEnumerator 1.0
import GPISimulator 1.0

GpiTestCase {
    name: "StateOutputs"

    property Component adoptingBool: Component { GPIOutputBool { adoptState: true } }

    function test_state_reaches_the_simulator_data() {
        return [
            { tag: "GPIOutputBool", component: outputBool, gpi: "Lamp2" },
            { tag: "GPIOutputCommand", component: outputCommand, gpi: "Cmd" },
            { tag: "GPIInputCommand", component: inputCommand, gpi: "InCmd" },
            { tag: "GPIAutoDetect", component: autoDetect, gpi: "Auto" }
        ]
    }

    function test_state_reaches_the_simulator(row) {
        const output = connected(row.component, row.gpi)
        compare(output.isValid, 1)
        const changed = spy(output, "stateChanged")
        output.state = 1
        compare(GpiSimulator.outputState(row.gpi), 1)
        compare(output.state, 1)
        compare(changed.count, 1)
        output.state = 1
        compare(changed.count, 1, "an unchanged state is not sent again")
        // Pulse-like use of a command: set, then reset.
        output.state = 0
        compare(GpiSimulator.outputState(row.gpi), 0)
        compare(changed.count, 2)
        output.state = 5
        compare(GpiSimulator.outputState(row.gpi), 5, "any integer passes unchanged")
    }

    function test_first_lookup_drives_the_output_to_zero() {
        compare(GpiSimulator.outputState("Lamp"), 1)
        const lamp = make(outputBool)
        const changed = spy(lamp, "stateChanged")
        connectTo(lamp, "Lamp")
        compare(GpiSimulator.outputState("Lamp"), 0)
        compare(changed.count, 1)
    }

    function test_a_gpi_of_another_type_is_not_driven() {
        const command = connected(outputCommand, "InCmd")
        verify(command.isValid !== 0, "the server knows the name")
        command.state = 1
        compare(command.state, 1, "the local fallback holds the state")
        compare(GpiSimulator.outputState("InCmd"), 0)
    }

    function test_unknown_name_falls_back_quietly() {
        const lamp = connected(outputBool, "NoSuchLamp")
        compare(lamp.isValid, 0)
        lamp.state = 1
        compare(lamp.state, 1)
        lamp.pulseState(10)
        compare(lamp.state, 1)
    }

    function test_pulse_is_timed_by_the_server() {
        const lamp = connected(outputBool, "Lamp2")
        const changed = spy(lamp, "stateChanged")
        lamp.pulseState(40)
        compare(GpiSimulator.pulseCount("Lamp2"), 1)
        tryVerify(function () { return !GpiSimulator.isPulsing("Lamp2") }, 5000, "the pulse ends")
        compare(GpiSimulator.outputState("Lamp2"), 0)
        compare(changed.count, 0, "a pulse emits no stateChanged")
    }

    function test_rename_carries_the_state_over() {
        const lamp = connected(outputBool, "Lamp2")
        lamp.state = 1
        connectTo(lamp, "KeyLED")
        compare(GpiSimulator.outputState("KeyLED"), 1)
        compare(lamp.state, 1)
    }

    // Two pages on the lit on-air light: the one that adopts never turns it
    // off, not even for a moment (every change the simulator reports).
    function test_a_second_page_keeps_a_lit_tally_on() {
        var onAir = connected(outputBool, "Lamp2")
        var lit = spy(GpiSimulator, "changed")
        onAir.state = 1
        lit.wait()
        var seen = []
        function note(name) {
            if (name === "Lamp2")
                seen.push(GpiSimulator.outputState("Lamp2"))
        }
        GpiSimulator.changed.connect(note)
        var tally = connected(adoptingBool, "Lamp2")
        var second = connected(adoptingBool, "Lamp2")
        GpiSimulator.changed.disconnect(note)
        compare(tally.state, 1)
        compare(second.state, 1)
        compare(GpiSimulator.outputState("Lamp2"), 1)
        compare(seen, [], "the light was never switched")
    }
}
