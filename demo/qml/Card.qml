// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtQuick.Controls 2.0
import QtQuick.Layouts 1.0
import GPIEnumerator 1.0
import "."

// A titled panel; its children go into a column under the title. The lamp in
// the title and the lines under the content tell what its GPI objects met.
Rectangle {
    id: card

    property string title
    property string subtitle
    property color fill: Theme.panel
    property color edge: Theme.panelBorder
    default property alias content: column.data
    // The card's GPI objects.
    property var gpis: []
    // Why each of them that has no GPI has none, in the card's order.
    readonly property var problems: {
        var lines = []
        for (var i = 0; i < gpis.length; ++i) {
            var status = gpis[i].status
            if (status === GPIInputBool.NotFound || status === GPIInputBool.NoServer
                    || status === GPIInputBool.Error)
                lines.push(gpis[i].errorString)
        }
        return lines
    }
    readonly property bool loading: {
        for (var i = 0; i < gpis.length; ++i) {
            if (gpis[i].status === GPIInputBool.Loading)
                return true
        }
        return false
    }

    color: fill
    radius: 6
    border.color: card.edge
    implicitWidth: column.implicitWidth + 2 * Theme.gap + 4
    implicitHeight: header.height + body.implicitHeight + 3 * Theme.gap

    RowLayout {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.gap }
        Led {
            implicitWidth: 10
            implicitHeight: 10
            on: true
            litColor: card.problems.length > 0 ? Theme.ledOn : card.loading ? Theme.warn : Theme.good
        }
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
        id: body
        anchors {
            left: parent.left; right: parent.right; top: header.bottom
            margins: Theme.gap
        }
        spacing: Theme.gap / 2

        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: Theme.gap / 2
        }

        Label {
            visible: text !== ""
            // Wraps at the card's width rather than widening it.
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            text: card.problems.join("\n")
            color: Theme.warn
            font.pixelSize: 11
            wrapMode: Text.Wrap
        }
    }
}
