// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import GPISimulator 1.0

// A short script that plays the hardware and drives the console, one step at a
// time: each step acts, then waits for the change it caused to be observed.
// Nothing here sleeps; the host's watchdog ends a run that hangs.
QtObject {
    id: scenario

    property ConsolePanel desk
    property Item hardware
    property bool running: false
    property int index: -1
    property string current
    // Matches one observation (source, name, property, value) for the step.
    property var awaited: null

    // Which step waits for what: a hardware change or a change seen on a
    // plug-in object of the given QML type.
    function seen(type, name, property, test) {
        return function (s, n, p, v) { return s === type && n === name && p === property && test(v) }
    }
    function equals(value) { return function (v) { return v === value } }
    function any() { return function () { return true } }

    // Targets of this run, chosen so that a replay changes something again.
    property int runs: 0
    property int faderTarget: 768
    property real motorTarget: 0.25
    property int wheelTarget: 5
    property real reading: 55
    property string pick: "Mute2"
    readonly property string pickLed: pick + "LED"

    readonly property var steps: [
        { title: function () { return "press the Play key: the console toggles its LED" },
          act: function () { GpiSimulator.press("Play") },
          until: scenario.seen("hardware", "PlayLED", "state", scenario.any()) },
        { title: function () { return "release the Play key" },
          act: function () { GpiSimulator.release("Play") },
          until: scenario.seen("GPIInputBool", "Play", "state", scenario.equals(0)) },
        { title: function () { return "move Fader1 to " + scenario.faderTarget + " of 1023" },
          act: function () { GpiSimulator.moveFader("Fader1", scenario.faderTarget) },
          until: function (s, n, p, v) {
              return s === "GPIInputHandle" && n === "Fader1" && p === "value"
                      && Math.abs(v - scenario.faderTarget / 1023) < 1e-4 } },
        { title: function () { return "the console sets MotorFader1 to " + Math.round(scenario.motorTarget * 100) + " %" },
          act: function () { scenario.desk.motor.value = scenario.motorTarget },
          until: function (s, n, p, v) {
              return s === "hardware" && n === "MotorFader1" && p === "raw"
                      && v === Math.floor(1023 * scenario.motorTarget) } },
        { title: function () { return "turn the jog wheel 5 steps" },
          act: function () { GpiSimulator.turnWheel("JogWheel", 5) },
          until: function (s, n, p, v) {
              return s === "GPIInputWheel" && n === "JogWheel" && p === "state" && v === scenario.wheelTarget } },
        { title: function () { return "the temperature changes to " + scenario.reading + " \u00b0C" },
          act: function () { GpiSimulator.setSensor("Temperature", scenario.reading) },
          until: function (s, n, p, v) {
              return s === "GPISensor" && n === "Temperature" && p === "value"
                      && Math.abs(v - (scenario.reading + 20) / 100) < 1e-9 } },
        { title: function () { return "the console writes two lines on MainDisplay" },
          act: function () {
              scenario.desk.display.qSetOutputText(0, 0, "GPIEnumerator demo #" + scenario.runs)
              scenario.desk.display.qSetOutputText(1, 2, "eleven types, one simulator")
          },
          until: function (s, n, p, v) {
              return s === "hardware" && n === "MainDisplay" && p === "display"
                      && v.indexOf("GPIEnumerator demo #" + scenario.runs) >= 0
                      && v.indexOf("eleven types, one simulator") >= 0 } },
        { title: function () { return "the console pulses OnAirLight for 300 ms" },
          act: function () { scenario.desk.onAir.pulseState(300) },
          until: scenario.seen("hardware", "OnAirLight", "state", scenario.equals(0)) },
        { title: function () { return "StartTape command: set" },
          act: function () { scenario.desk.startTape.state = 1 },
          until: scenario.seen("hardware", "StartTape", "state", scenario.equals(1)) },
        { title: function () { return "StartTape command: reset" },
          act: function () { scenario.desk.startTape.state = 0 },
          until: scenario.seen("hardware", "StartTape", "state", scenario.equals(0)) },
        { title: function () { return "Talkback command: set" },
          act: function () { scenario.desk.talkback.state = 1 },
          until: scenario.seen("hardware", "Talkback", "state", scenario.equals(1)) },
        { title: function () { return "Talkback command: reset" },
          act: function () { scenario.desk.talkback.state = 0 },
          until: scenario.seen("hardware", "Talkback", "state", scenario.equals(0)) },
        { title: function () { return "switch AuxPort1 " + (scenario.desk.auxPort.state ? "off" : "on") },
          act: function () { scenario.desk.auxPort.state = scenario.desk.auxPort.state ? 0 : 1 },
          until: scenario.seen("hardware", "AuxPort1", "state", scenario.any()) },
        { title: function () { return "list the GPIT_InputBool GPIs" },
          act: function () { scenario.desk.gpiList.type = "GPIT_InputBool" },
          until: scenario.seen("GPIList", "", "type", scenario.equals("GPIT_InputBool")) },
        { title: function () { return "pick " + scenario.pick + " from the list and follow it as a key" },
          act: function () {
              scenario.desk.listBox.currentIndex = scenario.desk.listBox.find(scenario.pick)
              scenario.desk.picked.keyName = scenario.desk.listBox.currentText
          },
          until: function (s, n, p, v) {
              return s === "GPIOutputBool" && n === scenario.pickLed && p === "isValid" } },
        { title: function () { return "press " + scenario.pick + ": the console toggles its LED" },
          act: function () { GpiSimulator.press(scenario.pick) },
          until: function (s, n, p, v) { return s === "hardware" && n === scenario.pickLed && p === "state" } },
        { title: function () { return "release " + scenario.pick },
          act: function () { GpiSimulator.release(scenario.pick) },
          until: function (s, n, p, v) {
              return s === "GPIInputBool" && n === scenario.pick && p === "state" && v === 0 } }
    ]

    function start() {
        if (running)
            return
        running = true
        index = -1
        runs++
        faderTarget = GpiSimulator.handleOutput("Fader1") === 768 ? 256 : 768
        motorTarget = Math.abs(desk.motor.value - 0.25) < 0.01 ? 0.75 : 0.25
        wheelTarget = desk.jog.state + 5
        reading = GpiSimulator.sensorValue("Temperature") === 55 ? 30 : 55
        pick = desk.picked.keyName === "Mute2" ? "Mute1" : "Mute2"
        current = "waiting for the console"
        demo.step("0/" + steps.length + "  wait until every GPI object is connected")
        if (desk.ready)
            Qt.callLater(next)
    }

    function next() {
        if (!running)
            return
        index++
        if (index === 0)
            demo.begin()
        if (index >= steps.length) {
            running = false
            awaited = null
            current = "done"
            demo.finish(true, steps.length + " steps played")
            return
        }
        const step = steps[index]
        current = (index + 1) + "/" + steps.length
        demo.step(current + "  " + step.title())
        // Armed before acting: the reaction may come synchronously.
        awaited = step.until
        step.act()
    }

    function readinessChanged() {
        if (scenario.running && scenario.index < 0 && scenario.desk.ready)
            Qt.callLater(scenario.next)
    }

    function observed(source, name, property, value) {
        const until = scenario.awaited
        if (until && until(source, name, property, value)) {
            scenario.awaited = null
            Qt.callLater(scenario.next)
        }
    }

    // Connected by hand: Qt 5.11's Connections knows no handler functions,
    // and later ones warn of handler properties. Undone, as it would outlive
    // the object. The desk is given once.
    Component.onCompleted: {
        scenario.desk.readyChanged.connect(scenario.readinessChanged)
        demo.observed.connect(scenario.observed)
    }
    Component.onDestruction: {
        scenario.desk.readyChanged.disconnect(scenario.readinessChanged)
        demo.observed.disconnect(scenario.observed)
    }
}
