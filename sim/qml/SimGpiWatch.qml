import QtQml 2.15
import GPISimulator 1.0

// Counts what the simulator reports of the GPI `name`: a change of it, or a new
// configuration. Read-outs of that GPI depend on `revision`.
QtObject {
    id: watch

    property string name
    property int revision: 0

    property Connections changes: Connections {
        target: GpiSimulator
        function onChanged(name) {
            if (name === watch.name)
                watch.revision++
        }
        function onConfigured() { watch.revision++ }
    }
}
