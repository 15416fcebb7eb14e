// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtTest 1.0
import GPISimulator 1.0

GpiTestCase {
    id: testCase
    name: "Analog"

    function test_fader_value_follows_the_hardware_data() {
        return [
            { tag: "range 0..1000", gpi: "Fader", initial: 0.25, raw: 500, value: 0.5 },
            { tag: "reversed range", gpi: "Reversed", initial: 0.75, raw: 0, value: 1.0 },
            { tag: "beyond the range", gpi: "Fader", initial: 0.25, raw: 1200, value: 1.2 }
        ]
    }

    function test_fader_value_follows_the_hardware(row) {
        const fader = connected(inputHandle, row.gpi)
        fuzzyCompare(fader.value, row.initial, 1e-6)
        const changed = spy(fader, "valueChanged")
        verify(GpiSimulator.moveFader(row.gpi, row.raw))
        changed.wait()
        fuzzyCompare(fader.value, row.value, 1e-6)
    }

    // The fader stands at 0.25 before the set-up: a binding shows it at once.
    function test_fader_binding_is_not_stale() {
        const fader = make(inputHandle)
        const view = createTemporaryQmlObject(
            "import QtQml 2.0; QtObject { property var fader; property real shown: fader ? fader.value : -1 }",
            testCase)
        view.fader = fader
        compare(view.shown, 0)
        connectTo(fader, "Fader")
        fuzzyCompare(view.shown, 0.25, 1e-6)
    }

    function test_motor_fader_reaches_the_simulator_data() {
        return [
            { tag: "half", gpi: "Motor", value: 0.5, raw: 50 },
            { tag: "a third", gpi: "Motor", value: 0.333, raw: 33 },
            { tag: "not clamped", gpi: "Motor", value: 1.5, raw: 150 },
            { tag: "truncated toward zero", gpi: "Centred", value: 0.26, raw: -4 }
        ]
    }

    function test_motor_fader_reaches_the_simulator(row) {
        const motor = connected(outputHandle, row.gpi)
        compare(motor.isValid, 1)
        const changed = spy(motor, "valueChanged")
        motor.value = row.value
        compare(GpiSimulator.handleOutput(row.gpi), row.raw)
        compare(changed.count, 1)
    }

    function test_motor_fader_reads_back() {
        const motor = connected(outputHandle, "Motor")
        motor.value = 0.5
        fuzzyCompare(motor.value, 0.5, 1e-6)
    }

    function test_motor_fader_is_parked_at_its_start_value() {
        const motor = connected(outputHandle, "Parked")
        compare(GpiSimulator.handleOutput("Parked"), 100)
        fuzzyCompare(motor.value, 1.0, 1e-6)
    }

    function test_wheel_counts_every_step() {
        const wheel = connected(inputWheel, "Wheel")
        compare(wheel.state, 0)
        GpiSimulator.turnWheel("Wheel", 3)
        tryCompare(wheel, "state", 3)
        GpiSimulator.turnWheel("Wheel", -5)
        tryCompare(wheel, "state", -2)
        // Several steps before the console reacts: none is lost.
        for (var i = 0; i < 4; ++i)
            GpiSimulator.turnWheel("Wheel", 1)
        tryCompare(wheel, "state", 2)
    }

    function test_sensor_value_follows_the_reading_data() {
        return [
            { tag: "inside the range", reading: 55.0, value: 0.75 },
            { tag: "beyond the range", reading: 90.0, value: 1.1 },
            { tag: "at the minimum", reading: -20.0, value: 0.0 }
        ]
    }

    function test_sensor_value_follows_the_reading(row) {
        const thermo = connected(sensor, "Thermo")
        fuzzyCompare(thermo.value, 0.5, 1e-9)
        const changed = spy(thermo, "valueChanged")
        verify(GpiSimulator.setSensor("Thermo", row.reading))
        changed.wait()
        fuzzyCompare(thermo.value, row.value, 1e-9)
    }
}
