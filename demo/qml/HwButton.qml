import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import GPISimulator 1.0
import "."

// A simulated key: held down while pressed, with the lamp of the LED output
// that belongs to it.
ColumnLayout {
    id: hwButton

    property string gpi
    property string led
    property int revision

    spacing: 2

    Button {
        Layout.preferredWidth: 68
        Layout.preferredHeight: 40
        text: hwButton.gpi
        down: pressed || (hwButton.revision, GpiSimulator.outputState(hwButton.gpi) !== 0)
        onPressed: GpiSimulator.press(hwButton.gpi)
        onReleased: GpiSimulator.release(hwButton.gpi)
        onCanceled: GpiSimulator.release(hwButton.gpi)
    }
    Led {
        Layout.alignment: Qt.AlignHCenter
        visible: hwButton.led !== ""
        on: (hwButton.revision, GpiSimulator.outputState(hwButton.led) !== 0)
    }
}
