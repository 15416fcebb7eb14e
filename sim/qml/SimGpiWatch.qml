// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQml 2.0
import GPISimulator 1.0

// Counts what the simulator reports of the GPI `name`: a change of it, or a new
// configuration. Read-outs of that GPI depend on `revision`.
QtObject {
    id: watch

    property string name
    property int revision: 0

    function simulatorChanged(gpi) {
        if (gpi === watch.name)
            watch.revision++
    }
    function simulatorConfigured() { watch.revision++ }

    // Connected by hand, the one way from Qt 5.11 to Qt 6: 5.11's Connections
    // knows no handler functions, and later ones warn of handler properties.
    // Such a connection outlives the object unless undone.
    Component.onCompleted: {
        GpiSimulator.changed.connect(watch.simulatorChanged)
        GpiSimulator.configured.connect(watch.simulatorConfigured)
    }
    Component.onDestruction: {
        GpiSimulator.changed.disconnect(watch.simulatorChanged)
        GpiSimulator.configured.disconnect(watch.simulatorConfigured)
    }
}
