// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0

// A round lamp, lit while `on`.
Rectangle {
    id: lamp

    property bool on: false
    property color litColor: "#ff4d3d"

    implicitWidth: 14
    implicitHeight: 14
    radius: width / 2
    color: on ? litColor : Qt.darker(litColor, 4.5)
    border.color: on ? Qt.lighter(litColor, 1.4) : "#000000"
}
