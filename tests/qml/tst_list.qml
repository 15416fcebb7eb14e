// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtTest 1.0
import GPISimulator 1.0

GpiTestCase {
    name: "List"

    // The GPIs of each type in data/gpis.json, in the file's order.
    function test_lists_the_gpis_of_one_type_data() {
        return [
            { tag: "GPIT_OutputBool", names: ["KeyLED", "Lamp", "Lamp2"] },
            { tag: "GPIT_InputBool", names: ["Key", "Plain", "Held"] },
            { tag: "GPIT_OutputHandle", names: ["Motor", "Centred", "Parked"] },
            { tag: "GPIT_InputHandle", names: ["Fader", "Reversed"] },
            { tag: "GPIT_Sensor", names: ["Thermo"] },
            { tag: "GPIT_SynchroByOr", names: ["Either"] },
            { tag: "GPIT_SynchroByAnd", names: ["Both"] },
            { tag: "GPIT_SynchroByExcl", names: ["OneOf"] },
            { tag: "GPIT_InputWheel", names: ["Wheel"] },
            { tag: "GPIT_OutputText", names: ["Display"] },
            { tag: "GPIT_OutputCommand", names: ["Cmd"] },
            { tag: "GPIT_InputCommand", names: ["InCmd"] },
            { tag: "GPIT_AutoDetect", names: ["Auto"] }
        ]
    }

    function test_lists_the_gpis_of_one_type(row) {
        const list = make(gpiList)
        compare(list.type, "GPIT_AutoDetect")
        compare(list.list, [])
        const listed = spy(list, "listChanged")
        const typed = spy(list, "typeChange")
        const done = spy(list, "initListComplete")
        list.type = row.tag
        done.wait()
        compare(list.type, row.tag)
        compare(list.list, row.names)
        compare(listed.count, 1)
        compare(typed.count, 1)
        compare(list.isValid, 0)
    }

    function test_text_that_is_no_type_lists_auto_detect_gpis() {
        const list = make(gpiList)
        const done = spy(list, "initListComplete")
        list.type = "Foo"
        done.wait()
        compare(list.type, "GPIT_AutoDetect")
        compare(list.list, ["Auto"])
    }

    function test_each_write_fetches_again() {
        const list = make(gpiList)
        const done = spy(list, "initListComplete")
        list.type = "GPIT_InputBool"
        done.wait()
        list.type = "GPIT_InputBool"
        done.wait()
        compare(done.count, 2)
        compare(list.list, ["Key", "Plain", "Held"])
    }

    // A picker: the list fills a selection, the choice names an input.
    function test_picked_name_connects_an_input() {
        const list = make(gpiList)
        const done = spy(list, "initListComplete")
        list.type = "GPIT_InputBool"
        done.wait()
        const key = connected(inputBool, "Key")
        connectTo(key, list.list[1])
        compare(key.isValid, 1)
        const changed = spy(key, "stateChanged")
        GpiSimulator.press(list.list[1])
        changed.wait()
        compare(key.state, 1)
    }
}
