// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtQuick.Controls 2.0
import "."

// The last lines of the transcript that the host prints, newest at the bottom.
Rectangle {
    id: view

    property int maxLines: 200

    function append(line) {
        lines.append({ "line": line })
        if (lines.count > maxLines)
            lines.remove(0, lines.count - maxLines)
        list.positionViewAtEnd()
    }

    color: Theme.inset
    radius: 6
    border.color: Theme.panelBorder

    ListModel { id: lines }

    ListView {
        id: list
        anchors.fill: parent
        anchors.margins: Theme.gap
        clip: true
        model: lines
        delegate: Text {
            width: list.width
            text: line
            color: line.indexOf("hw ") === 0 ? Theme.warn
                 : line.indexOf("step") === 0 ? Theme.accent : Theme.text
            font.family: Theme.mono
            font.pixelSize: 11
            elide: Text.ElideRight
        }
        ScrollBar.vertical: ScrollBar {}
    }

    // Connected by hand: Qt 5.11's Connections knows no handler functions,
    // and later ones warn of handler properties. Undone, as it would outlive
    // the object.
    Component.onCompleted: demo.printed.connect(view.append)
    Component.onDestruction: demo.printed.disconnect(view.append)
}
