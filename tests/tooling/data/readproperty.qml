import QtQuick 2.0
import GPIEnumerator 1.0

// A misspelt property read through an id.
Item {
    GPIOutputBool {
        id: lamp
        name: "Lamp1"
    }
    property int lit: lamp.stat
}
