// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtTest 1.0

GpiTestCase {
    name: "UnknownNames"

    // A name the server does not know is no error: the object stays usable
    // and reads its defaults.
    function test_unknown_name_reads_defaults_data() {
        return [
            { tag: "GPIOutputBool", component: outputBool, property: "state", value: 0 },
            { tag: "GPIInputBool", component: inputBool, property: "state", value: 0 },
            { tag: "GPIInputHandle", component: inputHandle, property: "value", value: 0 },
            { tag: "GPIOutputHandle", component: outputHandle, property: "value", value: 0 },
            { tag: "GPISensor", component: sensor, property: "value", value: 0 },
            { tag: "GPIInputWheel", component: inputWheel, property: "state", value: 0 },
            { tag: "GPIOutputText", component: outputText, property: "text", value: "" },
            { tag: "GPIOutputCommand", component: outputCommand, property: "state", value: 0 },
            { tag: "GPIAutoDetect", component: autoDetect, property: "state", value: 0 },
            { tag: "GPIInputCommand", component: inputCommand, property: "state", value: 0 }
        ]
    }

    function test_unknown_name_reads_defaults(row) {
        const object = connected(row.component, "NoSuchGpi")
        compare(object.isValid, 0)
        const actual = object[row.property]
        if (typeof row.value === "number" && isNaN(row.value))
            verify(isNaN(actual), "reads NaN")
        else
            compare(actual, row.value)
    }
}
