import QtQuick 2.0
import GPIEnumerator 1.0

// A handler of a signal the type does not have.
Item {
    GPIInputBool {
        id: key
        name: "Key"
        onStateChange: console.log(key.state)
    }
}
