import QtQuick 2.15
import "."

// A round lamp; `on` lights it in `color`.
Rectangle {
    id: led

    property bool on: false
    property color onColor: Theme.ledOn

    implicitWidth: 18
    implicitHeight: 18
    radius: width / 2
    color: on ? onColor : Qt.darker(onColor, 4.5)
    border.color: on ? Qt.lighter(onColor, 1.4) : "#000000"
    border.width: 1

    Rectangle {
        visible: led.on
        anchors.centerIn: parent
        width: parent.width * 0.4
        height: width
        radius: width / 2
        color: Qt.lighter(led.onColor, 1.6)
        opacity: 0.7
    }
}
