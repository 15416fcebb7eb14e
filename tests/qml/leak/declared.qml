// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import GPIEnumerator 1.0

Item {
    property QtObject gpi: GPIOutputBool {
        name: "Lamp"
        Component.onCompleted: probe.made(this)
    }
}
