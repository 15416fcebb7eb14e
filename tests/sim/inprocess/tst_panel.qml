// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtTest 1.2
import GPIEnumerator 1.0
import GPISimulator 1.0

// The panel as a developer drops it into a window: built from the configured
// GPIs, it plays the inputs and shows what the application's GPI objects drive.
Item {
    id: root
    width: 640
    height: 1000

    GpiSimulatorPanel {
        id: panel
        anchors.fill: parent
    }

    // A TestCase is never visible itself: the panel sits beside it.
    TestCase {
        name: "Panel"
        when: windowShown

        Component { id: outputBool; GPIOutputBool {} }
        Component { id: outputHandle; GPIOutputHandle {} }
        Component { id: outputText; GPIOutputText {} }

        function init() {
            verify(GpiSimulator.configure(Qt.resolvedUrl("data/panel.json")), GpiSimulator.configError)
            // Laid out, so that a click lands on the control.
            tryVerify(function () {
                const key = findChild(panel, "key:Take")
                return key !== null && key.visible && key.width > 0
            })
        }

        function connected(component, name) {
            const object = createTemporaryObject(component, root, { name: name })
            // The name reads back once the lookup has been applied.
            tryCompare(object, "name", name)
            compare(object.isValid, 1)
            return object
        }

        function test_every_configured_gpi_is_shown_data() {
            return [
                { tag: "key", object: "key:Take" },
                { tag: "key's lamp", object: "lamp:TakeLED" },
                { tag: "lamp", object: "lamp:Tally" },
                { tag: "command", object: "lamp:Fire" },
                { tag: "input command", object: "lamp:Intercom" },
                { tag: "auto-detect", object: "lamp:Port" },
                { tag: "group", object: "lamp:AnyTake" },
                { tag: "fader", object: "fader:Gain" },
                { tag: "motor fader", object: "motor:Servo" },
                { tag: "wheel", object: "wheel:Shuttle" },
                { tag: "sensor", object: "sensor:Humidity" },
                { tag: "display", object: "display:Strip" }
            ]
        }

        function test_every_configured_gpi_is_shown(row) {
            verify(findChild(panel, row.object), row.object)
        }

        function test_a_new_configuration_rebuilds_it() {
            verify(GpiSimulator.configure(""))
            tryVerify(function () { return findChild(panel, "key:Play") !== null })
            verify(findChild(panel, "fader:MasterFader"))
            compare(findChild(panel, "key:Take"), null)
        }

        function test_a_key_is_held_while_pressed() {
            const key = findChild(panel, "key:Take")
            mousePress(key)
            compare(GpiSimulator.outputState("Take"), 1)
            compare(GpiSimulator.outputState("AnyTake"), 1)
            mouseRelease(key)
            compare(GpiSimulator.outputState("Take"), 0)
        }

        function test_inputs_are_played_and_follow_the_simulator() {
            const fader = findChild(panel, "fader:Gain")
            mouseClick(fader, fader.width * 0.75, fader.height / 2)
            verify(GpiSimulator.handleOutput("Gain") > 50, "moved to " + GpiSimulator.handleOutput("Gain"))
            verify(GpiSimulator.moveFader("Gain", 20))
            tryCompare(fader, "value", 20)

            mouseClick(findChild(panel, "wheel:Shuttle:forward"))
            mouseClick(findChild(panel, "wheel:Shuttle:forward"))
            mouseClick(findChild(panel, "wheel:Shuttle:back"))
            compare(GpiSimulator.wheelPosition("Shuttle"), 1)
            tryCompare(findChild(panel, "wheel:Shuttle"), "text", "1")

            const sensor = findChild(panel, "sensor:Humidity")
            compare(sensor.value, 40)
            verify(GpiSimulator.setSensor("Humidity", 65))
            tryCompare(sensor, "value", 65)
        }

        function test_outputs_show_what_the_application_drives() {
            const tally = connected(outputBool, "Tally")
            const led = connected(outputBool, "TakeLED")
            const servo = connected(outputHandle, "Servo")
            const strip = connected(outputText, "Strip")
            tally.state = 1
            led.state = 1
            servo.value = 0.5
            strip.qSetOutputText(0, 0, "ON AIR")
            tryCompare(findChild(panel, "lamp:Tally"), "on", true)
            tryCompare(findChild(panel, "lamp:TakeLED"), "on", true)
            tryCompare(findChild(panel, "motor:Servo"), "value", 50)
            tryVerify(function () { return findChild(panel, "display:Strip").text.indexOf("ON AIR") === 0 },
                      5000, findChild(panel, "display:Strip").text)
            tally.state = 0
            tryCompare(findChild(panel, "lamp:Tally"), "on", false)
        }
    }
}
