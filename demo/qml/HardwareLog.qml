// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import GPISimulator 1.0

// Reports every change the simulated hardware shows to the demo's transcript,
// once per change of what it would show.
QtObject {
    id: log

    property var types: ({})
    // The last report per GPI: a display written in several runs reports once.
    property var last: ({})

    function typeOf(name) {
        if (types[name] === undefined)
            types[name] = GpiSimulator.gpiInfo(name).type || ""
        return types[name]
    }

    function write(name, property, value) {
        const line = property + "=" + String(value)
        if (last[name] === line)
            return
        last[name] = line
        demo.hardware(name, property, value)
    }

    function report(name) {
        switch (typeOf(name)) {
        case "GPIT_InputHandle":
        case "GPIT_OutputHandle":
            write(name, "raw", GpiSimulator.handleOutput(name))
            break
        case "GPIT_Sensor":
            write(name, "reading", GpiSimulator.sensorValue(name))
            break
        case "GPIT_InputWheel":
            write(name, "position", GpiSimulator.wheelPosition(name))
            break
        case "GPIT_OutputText":
            write(name, "display", GpiSimulator.displayLines(name)
                  .map(function (line) { return line.replace(/\s+$/, "") }).join(" | "))
            break
        case "GPIT_OutputBool":
            write(name, GpiSimulator.isPulsing(name) ? "state (pulse)" : "state",
                  GpiSimulator.outputState(name))
            break
        default:
            write(name, "state", GpiSimulator.outputState(name))
            break
        }
    }

    function forget() { log.types = ({}) }

    // Connected by hand: Qt 5.11's Connections knows no handler functions,
    // and later ones warn of handler properties. Undone, as it would outlive
    // the object.
    Component.onCompleted: {
        GpiSimulator.changed.connect(log.report)
        GpiSimulator.configured.connect(log.forget)
    }
    Component.onDestruction: {
        GpiSimulator.changed.disconnect(log.report)
        GpiSimulator.configured.disconnect(log.forget)
    }
}
