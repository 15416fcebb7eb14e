// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

import QtQuick 2.11
import "."

// The console alone, with no GPI server: every card says why its objects have
// no GPI. A scripted run ends once they all have settled, with those reasons.
ConsoleWindow {
    id: window

    readonly property bool settled: desk.ready && !desk.loading

    subtitle: "console alone: no GPI server"
    onSettledChanged: Qt.callLater(report)

    function report() {
        if (!demo.scripted || !settled)
            return
        for (var i = 0; i < desk.problems.length; ++i)
            demo.note(desk.problems[i])
        demo.finish(true, "no simulator: " + desk.problems.length + " GPI objects without a GPI")
    }
}
