import QtQuick 2.0
import GPIEnumerator 1.0

Item {
    property QtObject gpi: GPIOutputBool {
        name: "Lamp"
        Component.onCompleted: probe.made(this)
    }
}
