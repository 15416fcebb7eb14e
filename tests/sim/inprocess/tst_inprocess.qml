// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtTest 1.2
import GPIEnumerator 1.0
import GPISimulator 1.0

// The run names no server library: the import above alone must make the
// simulator the server that GPI objects find.
TestCase {
    id: root
    name: "InProcess"

    Component { id: outputBool; GPIOutputBool {} }
    Component { id: inputBool; GPIInputBool {} }

    function init() {
        verify(GpiSimulator.configure(Qt.resolvedUrl("data/panel.json")), GpiSimulator.configError)
    }

    function test_gpi_objects_find_the_simulator() {
        const tally = createTemporaryObject(outputBool, root, { name: "Tally" })
        const take = createTemporaryObject(inputBool, root, { name: "Take" })
        // The name reads back once the lookup has been applied.
        tryCompare(tally, "name", "Tally")
        tryCompare(take, "name", "Take")
        compare(tally.isValid, 1)
        compare(take.isValid, 1)
        tally.state = 1
        compare(GpiSimulator.outputState("Tally"), 1)
        verify(GpiSimulator.press("Take"))
        tryCompare(take, "state", 1)
        verify(GpiSimulator.release("Take"))
        tryCompare(take, "state", 0)
    }
}
