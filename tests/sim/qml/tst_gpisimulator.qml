// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtTest 1.0
import GPISimulator 1.0

// The control module as a QML author uses it, against the built-in set.
TestCase {
    name: "GpiSimulatorModule"

    SignalSpy {
        id: changes
        target: GpiSimulator
        signalName: "changed"
    }

    function init() {
        verify(GpiSimulator.configure(""))
        compare(GpiSimulator.configError, "")
        changes.clear()
    }

    function test_buttonsAndGroups() {
        verify(GpiSimulator.press("Mute1"))
        compare(GpiSimulator.outputState("Mute1"), 1)
        compare(GpiSimulator.outputState("AnyMute"), 1)
        compare(GpiSimulator.outputState("AllMuted"), 0)
        changes.wait()
        compare(changes.signalArguments[0][0], "Mute1")
        verify(GpiSimulator.toggle("Mute1"))
        compare(GpiSimulator.outputState("Mute1"), 0)
        verify(GpiSimulator.release("Mute1"))
    }

    function test_controls() {
        verify(GpiSimulator.moveFader("Fader1", 512))
        compare(GpiSimulator.handleOutput("Fader1"), 512)
        verify(GpiSimulator.turnWheel("JogWheel", -4))
        compare(GpiSimulator.wheelPosition("JogWheel"), -4)
        verify(GpiSimulator.setSensor("Temperature", 31.5))
        compare(GpiSimulator.sensorValue("Temperature"), 31.5)
        compare(GpiSimulator.handleOutput("MotorFader1"), 0)
        compare(GpiSimulator.pulseCount("PlayLED"), 0)
        verify(!GpiSimulator.isPulsing("PlayLED"))
    }

    function test_namesAndInfo() {
        compare(GpiSimulator.gpiNames("GPIT_InputWheel"), ["JogWheel", "GainEncoder"])
        compare(GpiSimulator.gpiNames("GPIT_SynchroByExcl"), ["Transport"])
        verify(GpiSimulator.gpiNames("").length > 20)
        var info = GpiSimulator.gpiInfo("MainDisplay")
        compare(info.type, "GPIT_OutputText")
        compare(info.lines, 4)
        compare(info.chars, 40)
        compare(GpiSimulator.gpiInfo("Play").led, "PlayLED")
        var lines = GpiSimulator.displayLines("ChannelDisplay")
        compare(lines.length, 2)
        compare(lines[0], "                    ")
    }

    // Nonsense from QML changes nothing and never fails.
    function test_badArguments() {
        verify(!GpiSimulator.press("NoSuchButton"))
        verify(!GpiSimulator.press(""))
        verify(!GpiSimulator.moveFader("Play", 3))
        verify(!GpiSimulator.turnWheel("Fader1", 1))
        verify(!GpiSimulator.setSensor("JogWheel", NaN))
        compare(GpiSimulator.outputState("Fader1"), 0)
        compare(GpiSimulator.displayLines("Play"), [])
        compare(GpiSimulator.gpiNames("Bogus"), [])
        compare(Object.keys(GpiSimulator.gpiInfo("NoSuch")).length, 0)
        compare(changes.count, 0)
    }

    function test_badFile() {
        // The reason is the platform's words: learnt from a first attempt, then
        // expected word for word (Qt 5.11's ignoreWarning takes no pattern).
        verify(!GpiSimulator.configure("/nonexistent/no-such-file.json"))
        const error = GpiSimulator.configError
        verify(error.indexOf("/nonexistent/no-such-file.json: cannot read the file") === 0, error)
        ignoreWarning(error + "; serving no GPIs")
        verify(!GpiSimulator.configure("/nonexistent/no-such-file.json"))
        compare(GpiSimulator.configError, error)
        compare(GpiSimulator.gpiNames(""), [])
    }
}
