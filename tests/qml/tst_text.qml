// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.0
import QtTest 1.0
import GPISimulator 1.0

GpiTestCase {
    name: "TextDisplay"

    readonly property string blank20: "                    "

    function test_connecting_blanks_the_display() {
        const first = connected(outputText, "Display")
        first.qSetOutputText(0, 0, "left over")
        verify(GpiSimulator.displayLines("Display")[0].indexOf("left over") === 0)

        const display = make(outputText)
        const changed = spy(display, "textChanged")
        connectTo(display, "Display")
        compare(display.countLines, 2)
        compare(display.countChars, 20)
        compare(GpiSimulator.displayLines("Display"), [blank20, blank20])
        compare(lines(display.text), [blank20 + " ", blank20 + " ", blank20 + " "])
        compare(changed.count, 1)
    }

    function test_a_piece_of_a_line_reaches_the_display() {
        const display = connected(outputText, "Display")
        const changed = spy(display, "textChanged")
        display.qSetOutputText(1, 5, "Hi")
        compare(GpiSimulator.displayLines("Display"), [blank20, "     Hi             "])
        compare(lines(display.text)[1], "     Hi              ")
        compare(changed.count, 1)
    }

    function test_whole_text_reaches_the_display() {
        const display = connected(outputText, "Display")
        display.text = "Line one\nLine two\nnever sent\n"
        compare(GpiSimulator.displayLines("Display"),
                ["Line one            ", "Line two            "])
        compare(lines(display.text), ["Line one", "Line two", blank20 + " "])
    }

    function test_text_of_the_wrong_shape_is_ignored_data() {
        return [
            { tag: "too few lines", text: "one\ntwo\n" },
            { tag: "too many lines", text: "a\nb\nc\nd\n" },
            { tag: "no final line feed", text: "a\nb\nc" }
        ]
    }

    function test_text_of_the_wrong_shape_is_ignored(row) {
        const display = connected(outputText, "Display")
        const changed = spy(display, "textChanged")
        display.text = row.text
        compare(changed.count, 0)
        compare(GpiSimulator.displayLines("Display"), [blank20, blank20])
    }
}
