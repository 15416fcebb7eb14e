// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtTest 1.0
import GPISimulator 1.0

// Whatever a QML document hands the GPI types: nothing crashes, nothing that
// was given is lost, and the objects behave as they do for ordinary input.
GpiTestCase {
    name: "BadInput"

    readonly property string blank20: "                    "
    readonly property string blank21: blank20 + " "
    readonly property string megabyte: "M".repeat(1 << 20)

    // The display still blank, as the plug-in holds it and as it is shown.
    function verifyBlank(display, changed) {
        compare(changed.count, 0, "no textChanged")
        compare(lines(display.text), [blank21, blank21, blank21])
        compare(GpiSimulator.displayLines("Display"), [blank20, blank20])
    }

    // Each row: the type, the GPI to connect to first (none: stays unnamed),
    // and what QML does with the object and what it then finds.
    function test_bad_input_data() {
        return [
            // --- names --------------------------------------------------------
            { tag: "name with a NUL: kept whole, not cut to a known name",
              component: outputBool, run: function (lamp) {
                  connectTo(lamp, "Lamp2\u0000X")
                  compare(lamp.name, "Lamp2\u0000X")
                  compare(lamp.isValid, 0)
                  lamp.state = 1
                  compare(lamp.state, 1)
                  compare(GpiSimulator.outputState("Lamp2"), 0)
              } },
            { tag: "name starting with a NUL",
              component: inputBool, run: function (key) {
                  connectTo(key, "\u0000Key")
                  compare(key.name, "\u0000Key")
                  compare(key.isValid, 0)
                  compare(key.state, 0)
                  compare(key.properLEDGPIName(), "")
              } },
            { tag: "name of 1 MB",
              component: inputHandle, run: function (fader) {
                  connectTo(fader, megabyte)
                  compare(fader.name.length, 1 << 20)
                  verify(fader.name === megabyte, "the name reads back whole")
                  compare(fader.isValid, 0)
                  compare(fader.value, 0)
              } },
            { tag: "name with characters outside the BMP",
              component: inputWheel, run: function (wheel) {
                  connectTo(wheel, "Wheel\ud83d\ude00")
                  compare(wheel.name, "Wheel\ud83d\ude00")
                  compare(wheel.isValid, 0)
                  GpiSimulator.turnWheel("Wheel", 3)
                  compare(wheel.state, 0)
              } },
            { tag: "name with a lone surrogate",
              component: sensor, run: function (thermo) {
                  connectTo(thermo, "Thermo\ud800")
                  compare(thermo.name, "Thermo\ud800")
                  compare(thermo.isValid, 0)
                  compare(thermo.value, 0)
              } },
            { tag: "list type with a NUL or of 1 MB: no type name",
              component: gpiList, run: function (list) {
                  const types = ["GPIT_InputBool\u0000", megabyte]
                  types.forEach(function (type) {
                      const done = spy(list, "typeChange")
                      list.type = type
                      done.wait()
                      compare(list.type, "GPIT_AutoDetect")
                      compare(list.list, GpiSimulator.gpiNames("GPIT_AutoDetect"))
                  })
              } },

            // --- numbers -------------------------------------------------------
            { tag: "state at the ends of int reaches the GPI unchanged",
              component: outputCommand, gpi: "Cmd", run: function (cmd) {
                  const states = [2147483647, -2147483648, -1]
                  states.forEach(function (state) {
                      cmd.state = state
                      compare(GpiSimulator.outputState("Cmd"), state)
                      compare(cmd.state, state)
                  })
              } },
            { tag: "state beyond int, NaN or infinite: reads what the GPI got",
              component: autoDetect, gpi: "Auto", run: function (auto) {
                  const states = [1e12, -1e12, 4294967297, NaN, Infinity, -Infinity]
                  states.forEach(function (state) {
                      auto.state = state
                      compare(auto.state, GpiSimulator.outputState("Auto"), String(state))
                  })
              } },
            { tag: "pulse intervals at the ends of int",
              component: outputBool, gpi: "Lamp2", run: function (lamp) {
                  const changed = spy(lamp, "stateChanged")
                  lamp.pulseState(-2147483648)
                  compare(GpiSimulator.pulseCount("Lamp2"), 0, "the server refuses it")
                  lamp.pulseState(2147483647)
                  compare(GpiSimulator.pulseCount("Lamp2"), 1)
                  compare(changed.count, 0)
              } },
            { tag: "fractions far outside 0..1 saturate the raw value",
              component: outputHandle, gpi: "Motor", run: function (motor) {
                  motor.value = 1e30
                  compare(GpiSimulator.handleOutput("Motor"), 2147483647)
                  motor.value = -1e30
                  compare(GpiSimulator.handleOutput("Motor"), -2147483648)
              } },
            { tag: "NaN and infinities are ignored",
              component: outputHandle, gpi: "Motor", run: function (motor) {
                  motor.value = 0.5
                  const changed = spy(motor, "valueChanged")
                  // The last is finite as a double but not as the property's float.
                  const values = [NaN, Infinity, -Infinity, 1e39]
                  values.forEach(function (value) {
                      motor.value = value
                      compare(GpiSimulator.handleOutput("Motor"), 50, String(value))
                      fuzzyCompare(motor.value, 0.5, 1e-6)
                  })
                  compare(changed.count, 0)
              } },
            { tag: "fader at the ends of int: wrap-around differences",
              component: inputHandle, gpi: "Reversed", run: function (fader) {
                  const changed = spy(fader, "valueChanged")
                  // (INT_MIN - 1000) wraps to 2147482648, over a span of -1000.
                  GpiSimulator.moveFader("Reversed", -2147483648)
                  changed.wait()
                  fuzzyCompare(fader.value, -2147482.648, 1)
                  GpiSimulator.moveFader("Reversed", 2147483647)
                  changed.wait()
                  fuzzyCompare(fader.value, -2147482.647, 1)
              } },
            { tag: "sensor reading NaN or infinite reads as such",
              component: sensor, gpi: "Thermo", run: function (thermo) {
                  const changed = spy(thermo, "valueChanged")
                  GpiSimulator.setSensor("Thermo", NaN)
                  changed.wait()
                  verify(isNaN(thermo.value), "NaN")
                  GpiSimulator.setSensor("Thermo", -Infinity)
                  changed.wait()
                  compare(thermo.value, -Infinity)
                  GpiSimulator.setSensor("Thermo", 1e308)
                  changed.wait()
                  compare(thermo.value, (1e308 + 20) / 100)
              } },

            // --- texts ---------------------------------------------------------
            { tag: "CR LF line ends: the CR is a character of the line",
              component: outputText, gpi: "Display", run: function (display) {
                  display.text = "one\r\ntwo\r\nthree\r\n"
                  compare(lines(display.text), ["one\r", "two\r", blank21])
                  // The shortened lines are blanked, not left showing the rest.
                  compare(GpiSimulator.displayLines("Display"),
                          ["one\r" + blank20.slice(4), "two\r" + blank20.slice(4)])
              } },
            { tag: "CR alone ends no line",
              component: outputText, gpi: "Display", run: function (display) {
                  const changed = spy(display, "textChanged")
                  display.text = "a\rb\rc\r"
                  verifyBlank(display, changed)
              } },
            { tag: "NUL in a text reaches the display",
              component: outputText, gpi: "Display", run: function (display) {
                  display.text = "a\u0000b\n\n\n"
                  compare(lines(display.text), ["a\u0000b", "", blank21])
                  compare(GpiSimulator.displayLines("Display"),
                          ["a\u0000b" + blank20.slice(3), blank20])
              } },
            { tag: "characters outside the BMP: four bytes, shown in the ANSI code page",
              component: outputText, gpi: "Display", run: function (display) {
                  display.qSetOutputText(1, 0, "\ud83d\ude00")
                  compare(lines(display.text)[1], "\ud83d\ude00" + blank21.slice(4))
                  compare(GpiSimulator.displayLines("Display")[1],
                          "\u00f0\u0178\u02dc\u20ac" + blank20.slice(4))
              } },
            { tag: "a text of 1 MB in one line: ignored",
              component: outputText, gpi: "Display", run: function (display) {
                  const changed = spy(display, "textChanged")
                  display.text = megabyte
                  display.qSetOutputText(0, 0, megabyte)
                  verifyBlank(display, changed)
              } },

            // --- qSetOutputText out of range (2 lines of 20) --------------------
            { tag: "qSetOutputText with line -1, 3, the last line, INT_MIN, INT_MAX",
              component: outputText, gpi: "Display", run: function (display) {
                  const changed = spy(display, "textChanged")
                  const lines = [-1, 3, 2, -2147483648, 2147483647]
                  lines.forEach(function (line) {
                      display.qSetOutputText(line, 0, "x")
                  })
                  verifyBlank(display, changed)
              } },
            { tag: "qSetOutputText with position -1, 21, INT_MIN, INT_MAX",
              component: outputText, gpi: "Display", run: function (display) {
                  const changed = spy(display, "textChanged")
                  const positions = [-1, 21, -2147483648, 2147483647]
                  positions.forEach(function (pos) {
                      display.qSetOutputText(0, pos, "x")
                  })
                  verifyBlank(display, changed)
              } },
            { tag: "qSetOutputText with a text longer than a line, counted in bytes",
              component: outputText, gpi: "Display", run: function (display) {
                  const changed = spy(display, "textChanged")
                  display.qSetOutputText(0, 0, "y".repeat(21))
                  display.qSetOutputText(0, 0, "\u00e9" + "y".repeat(19))
                  display.qSetOutputText(1, 0, "x\ny")
                  verifyBlank(display, changed)
              } },
            { tag: "qSetOutputText with every argument out of range at once",
              component: outputText, gpi: "Display", run: function (display) {
                  const changed = spy(display, "textChanged")
                  display.qSetOutputText(-2147483648, 2147483647, megabyte)
                  display.qSetOutputText(1e10, -1e10, "x")
                  display.qSetOutputText(NaN, Infinity, "x\r\n")
                  verifyBlank(display, changed)
              } },
            { tag: "qSetOutputText and text before any GPI",
              component: outputText, run: function (display) {
                  const changed = spy(display, "textChanged")
                  display.qSetOutputText(0, 0, "x")
                  display.text = "a\nb\nc\n"
                  compare(display.text, "")
                  compare(changed.count, 0)
              } }
        ]
    }

    function test_bad_input(row) {
        const object = row.gpi === undefined ? make(row.component)
                                             : connected(row.component, row.gpi)
        row.run(object)
    }
}
