// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtQuick.Controls 2.0
import QtQuick.Layouts 1.0
import "."

// A titled panel; its children go into a column under the title.
Rectangle {
    id: card

    property string title
    property string subtitle
    property color fill: Theme.panel
    property color edge: Theme.panelBorder
    default property alias content: column.data

    color: fill
    radius: 6
    border.color: card.edge
    implicitWidth: column.implicitWidth + 2 * Theme.gap + 4
    implicitHeight: header.height + column.implicitHeight + 3 * Theme.gap

    RowLayout {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.gap }
        Label {
            text: card.title
            color: Theme.text
            font.bold: true
            font.pixelSize: 13
        }
        Label {
            Layout.fillWidth: true
            text: card.subtitle
            color: Theme.dim
            font.pixelSize: 11
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignRight
        }
    }

    ColumnLayout {
        id: column
        anchors {
            left: parent.left; right: parent.right; top: header.bottom
            margins: Theme.gap
        }
        spacing: Theme.gap / 2
    }
}
