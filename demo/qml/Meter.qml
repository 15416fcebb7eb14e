// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtQuick.Controls 2.0
import "."

// A horizontal bar for a fraction 0..1; values outside are shown at the ends.
Rectangle {
    id: meter

    property real value: 0
    property color barColor: Theme.accent
    property string label: isFinite(value) ? value.toFixed(3) : String(value)

    implicitWidth: 160
    implicitHeight: 16
    radius: 3
    color: Theme.inset
    border.color: Theme.panelBorder

    Rectangle {
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; margins: 2 }
        width: (parent.width - 4) * (isFinite(meter.value) ? Math.max(0, Math.min(1, meter.value)) : 0)
        radius: 2
        color: meter.barColor
    }
    Label {
        anchors.centerIn: parent
        text: meter.label
        color: Theme.text
        font.family: Theme.mono
        font.pixelSize: 11
    }
}
