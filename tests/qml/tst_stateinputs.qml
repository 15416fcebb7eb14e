import QtQuick 2.15
import QtTest 1.15
import GPISimulator 1.0

GpiTestCase {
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

    function test_initial_state_is_read_without_a_signal() {
        const key = make(inputBool)
        const changed = spy(key, "stateChanged")
        connectTo(key, "Held")
        compare(key.state, 1)
        compare(changed.count, 0)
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
