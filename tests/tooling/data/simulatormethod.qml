import QtQuick 2.0
import GPISimulator 1.0

// A misspelt method of the simulator.
Item {
    id: root
    function play() {
        return GpiSimulator.pres("Key")
    }
}
