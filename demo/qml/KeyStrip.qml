// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtQuick.Controls 2.1
import QtQuick.Layouts 1.0
import GPIEnumerator 1.0
import "."

// One console key with its LED: the key is a GPIInputBool, the LED the
// GPIOutputBool that the key names as its own. Each press toggles the LED.
RowLayout {
    id: strip

    property string keyName
    property alias key: key
    property alias led: led
    readonly property var gpis: [key, led]
    // The LED's name as the key reported it; the LED commits it a little later.
    property string ledName
    readonly property bool ready: key.ready && (ledName === "" || led.name === ledName)

    spacing: Theme.gap

    GPIInputBool {
        id: key
        property bool ready: false
        name: strip.keyName
        onInitComplete: {
            ready = true
            demo.observe("GPIInputBool", name, "isValid", isValid)
            strip.ledName = properLEDGPIName()
            demo.observe("GPIInputBool", name, "properLEDGPIName()", strip.ledName)
            if (strip.ledName !== "")
                led.name = strip.ledName
        }
        // The worker's time of each change, and the GPI's count of them.
        onChangeSeen: demo.observe("GPIInputBool", name, "change",
                                   "#" + changeCount + " at "
                                       + Qt.formatTime(GPIServer.dateOf(changeTime), "hh:mm:ss.zzz"))
        onStateChanged: {
            demo.observe("GPIInputBool", name, "state", state)
            if (state === 1 && strip.ledName !== "")
                led.state = led.state ? 0 : 1
        }
    }

    GPIOutputBool {
        id: led
        onInitComplete: demo.observe("GPIOutputBool", name, "isValid", isValid)
        onStateChanged: demo.observe("GPIOutputBool", name, "state", state)
    }

    Led { on: key.state !== 0; litColor: Theme.keyOn }
    Label {
        Layout.preferredWidth: 64
        text: key.name
        color: key.isValid ? Theme.text : Theme.dim
        font.family: Theme.mono
    }
    Led { on: led.state !== 0 }
    Label {
        Layout.fillWidth: true
        text: key.ledGPIName === "" ? "no LED" : key.ledGPIName
        color: Theme.dim
        font.family: Theme.mono
        font.pixelSize: 11
        elide: Text.ElideRight
    }
    Button {
        text: "LED"
        flat: true
        enabled: strip.ledName !== ""
        onClicked: led.state = led.state ? 0 : 1
    }
}
