// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import "."

// A round lamp; `on` lights it in `litColor`.
Rectangle {
    id: led

    property bool on: false
    property color litColor: Theme.ledOn

    implicitWidth: 18
    implicitHeight: 18
    radius: width / 2
    color: on ? litColor : Qt.darker(litColor, 4.5)
    border.color: on ? Qt.lighter(litColor, 1.4) : "#000000"
    border.width: 1

    Rectangle {
        visible: led.on
        anchors.centerIn: parent
        width: parent.width * 0.4
        height: width
        radius: width / 2
        color: Qt.lighter(led.litColor, 1.6)
        opacity: 0.7
    }
}
