// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtTest 1.2
import GPIEnumerator 1.0

// What a QML author can tell from status and errorString alone, for every
// type, against a server that is missing, holds a call or fails one.
TestCase {
    id: root
    name: "Status"

    // Each type with the GPI type it looks up and the set-up call whose
    // failure it meets.
    readonly property var types: [
        { qml: "GPIOutputBool", gpi: "GPIT_OutputBool", failing: "GetState" },
        { qml: "GPIInputBool", gpi: "GPIT_InputBool", failing: "GetCounts" },
        { qml: "GPIInputHandle", gpi: "GPIT_InputHandle", failing: "GetRange" },
        { qml: "GPIOutputHandle", gpi: "GPIT_OutputHandle", failing: "GetRange" },
        { qml: "GPISensor", gpi: "GPIT_Sensor", failing: "GetRange" },
        { qml: "GPIInputWheel", gpi: "GPIT_InputWheel", failing: "GetCounts" },
        { qml: "GPIOutputText", gpi: "GPIT_OutputText", failing: "GetSize" },
        { qml: "GPIOutputCommand", gpi: "GPIT_OutputCommand", failing: "GetState" },
        { qml: "GPIAutoDetect", gpi: "GPIT_AutoDetect", failing: "GetState" },
        { qml: "GPIInputCommand", gpi: "GPIT_InputCommand", failing: "GetState" },
        { qml: "GPIList", gpi: "GPIT_InputBool", failing: "SetTypeMask", list: true }
    ]

    // Each case: how the server is set up and what the object then shows.
    // held names the call held open while the status is read.
    readonly property var cases: [
        { tag: "no server", server: false, status: "NoServer", error: true },
        { tag: "unknown name", gpiName: "Other", status: "NotFound", error: true, named: true },
        { tag: "wrong type", otherType: true, status: "NotFound", error: true, named: true },
        { tag: "found", status: "Ready", error: false },
        { tag: "lookup held", held: true, status: "Loading", error: false },
        { tag: "empty name", emptied: true, status: "Null", error: false },
        { tag: "server failing a set-up call", failing: true, status: "Error", error: true }
    ]

    property Component spyComponent: Component { SignalSpy {} }

    // The cases below look up only when they ask; test_recovers_on_its_own
    // switches the retries on.
    function init() {
        GPIServer.autoRetry = false
        FakeServer.start()
    }

    function cleanup() {
        GPIServer.autoRetry = true
    }

    function make(type) {
        var object = createTemporaryQmlObject("import GPIEnumerator 1.0; " + type.qml + " {}", root)
        verify(object, type.qml)
        return object
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
    }

    // Asks for the GPI "G" (a list for its type) and returns once that has
    // been handled; a held call is first seen held, then let go.
    function request(object, type, value, held, check) {
        var done = spy(object, type.list ? "initListComplete" : "initComplete")
        if (held)
            FakeServer.hold(held)
        if (type.list)
            object.type = value
        else
            object.name = value
        if (held) {
            // Let go also when a check fails, so that the pool's thread returns.
            try {
                verify(FakeServer.waitUntilHeld(held), held + " is held")
                check()
            } finally {
                FakeServer.release(held)
            }
        }
        // A bound, not a timing: without a server Wine takes seconds to say so.
        done.wait(60000)
    }

    function test_status_data() {
        var rows = []
        for (var t = 0; t < types.length; ++t) {
            for (var c = 0; c < cases.length; ++c) {
                var type = types[t]
                var row = cases[c]
                // A list has no name to miss: it lists whatever it finds.
                if (type.list && (row.named || row.otherType))
                    continue
                rows.push({ tag: type.qml + ": " + row.tag, type: type, row: row })
            }
        }
        return rows
    }

    function test_status(data) {
        var type = data.type
        var row = data.row
        if (row.server === false)
            FakeServer.stop()
        else
            FakeServer.add(row.gpiName || "G", row.otherType
                           ? (type.gpi === "GPIT_Sensor" ? "GPIT_InputHandle" : "GPIT_Sensor")
                           : type.gpi)
        if (row.failing)
            FakeServer.fail(type.failing)
        var object = make(type)
        compare(object.status, statusOf(type, "Null"), "a new object")
        verify(statusOf(type, "Null") !== statusOf(type, "Ready"), "the values are the enum's")
        var expected = statusOf(type, row.status)
        var statusNow = function () {
            compare(object.status, expected)
            compare(object.errorString, "")
        }
        if (row.held) {
            request(object, type, type.list ? type.gpi : "G", type.list ? "NextGpi" : "FindGpi",
                    statusNow)
            compare(object.status, statusOf(type, "Ready"), "once let go")
            return
        }
        if (!row.emptied || !type.list)
            request(object, type, type.list ? type.gpi : "G")
        if (row.emptied && !type.list)
            request(object, type, "")
        compare(object.status, expected)
        if (!row.error) {
            compare(object.errorString, "")
            return
        }
        verify(object.errorString !== "", "an error string")
        // It names what was sought, and the call that failed.
        var sought = type.list ? type.gpi : "\"G\""
        verify(object.errorString.indexOf(sought) >= 0, object.errorString)
        if (row.failing)
            verify(object.errorString.indexOf(type.failing) >= 0, object.errorString)
    }

    // An object made while no server is there finds it once asked again.
    function test_retry_after_server_appears_data() {
        var rows = []
        for (var t = 0; t < types.length; ++t)
            rows.push({ tag: types[t].qml, type: types[t] })
        return rows
    }

    function test_retry_after_server_appears(data) {
        var type = data.type
        FakeServer.stop()
        var object = make(type)
        request(object, type, type.list ? type.gpi : "G")
        compare(object.status, statusOf(type, "NoServer"))
        FakeServer.start()
        FakeServer.add("G", type.gpi)
        var done = spy(object, type.list ? "initListComplete" : "initComplete")
        object.retry()
        compare(object.status, statusOf(type, "Loading"))
        // A bound, not a timing: without a server Wine takes seconds to say so.
        done.wait(60000)
        compare(object.status, statusOf(type, "Ready"))
        compare(object.errorString, "")
        if (type.list)
            compare(object.list, ["G"])
        else
            compare(object.isValid, 1)
    }

    // The signals of one completed lookup, in order, with the status each
    // statusChanged() shows; set-up values first, so that a handler of
    // statusChanged() reads them.
    function test_completed_lookup_order_data() {
        return [
            { tag: "GPIInputBool", type: types[1], toggled: true,
              signals: ["validChanged", "stateChanged"], after: ["initComplete", "nameChanged"] },
            { tag: "GPIOutputText", type: types[6],
              signals: ["validChanged", "countLinesChanged", "countCharsChanged", "textChanged"],
              after: ["initComplete", "nameChanged"] },
            { tag: "GPIList", type: types[10], signals: ["listChanged"],
              after: ["initListComplete", "typeChange"] }
        ]
    }

    function test_completed_lookup_order(data) {
        var type = data.type
        FakeServer.add("G", type.gpi)
        if (data.toggled)
            FakeServer.toggle("G")
        var object = make(type)
        var seen = []
        var names = data.signals.concat(data.after)
        function recorder(name) {
            return function () { seen.push(name) }
        }
        for (var i = 0; i < names.length; ++i)
            object[names[i]].connect(recorder(names[i]))
        object.statusChanged.connect(function () { seen.push("status " + object.status) })
        request(object, type, type.list ? type.gpi : "G")
        var expected = ["status " + statusOf(type, "Loading")].concat(data.signals)
                .concat(["status " + statusOf(type, "Ready")]).concat(data.after)
        compare(seen, expected)
    }

    // A page made before the server: every object, and the module's
    // GPIServer, come back once the server is there, with no retry().
    function test_recovers_on_its_own() {
        FakeServer.stop()
        var objects = []
        for (var t = 0; t < types.length; ++t) {
            var object = make(types[t])
            request(object, types[t], types[t].list ? types[t].gpi : "G")
            compare(object.status, statusOf(types[t], "NoServer"), types[t].qml)
            objects.push(object)
        }
        compare(GPIServer.status, GPIServer.NoServer)
        verify(GPIServer.errorString !== "", "an error string")
        // The server and its GPIs are there before it says so.
        FakeServer.start()
        for (t = 0; t < types.length; ++t)
            FakeServer.add("G", types[t].gpi)
        GPIServer.autoRetry = true
        FakeServer.announce()
        for (t = 0; t < types.length; ++t)
            tryCompare(objects[t], "status", statusOf(types[t], "Ready"), 60000, types[t].qml)
        compare(GPIServer.status, GPIServer.Ready)
        compare(GPIServer.errorString, "")
        compare(GPIServer.Ready, statusOf(types[0], "Ready"), "the values are the types'")
    }

    // The value of a status as QML reads it from the type's own name.
    function statusOf(type, key) {
        var reader = createTemporaryQmlObject("import QtQml 2.2; import GPIEnumerator 1.0; "
                                              + "QtObject { readonly property int value: "
                                              + type.qml + "." + key + " }", root)
        return reader.value
    }
}
