import QtQuick 2.0
import GPIEnumerator 1.0

// A binding to a property the type does not have.
Item {
    GPIOutputBool {
        nme: "Lamp1"
    }
}
