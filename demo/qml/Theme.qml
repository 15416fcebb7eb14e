// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

pragma Singleton
import QtQuick 2.0

// Colours and type of the console, dark like a desk under studio lights.
QtObject {
    readonly property color background: "#15171a"
    readonly property color panel: "#1f2227"
    readonly property color panelBorder: "#2e323a"
    readonly property color inset: "#0f1113"
    readonly property color text: "#d8dce3"
    readonly property color dim: "#7d8592"
    readonly property color accent: "#3fa7ff"
    readonly property color ledOn: "#ff4d3d"
    readonly property color keyOn: "#ffd24d"
    readonly property color good: "#58d68d"
    readonly property color warn: "#f5b041"
    readonly property color display: "#6cf0c2"
    readonly property color hardware: "#262320"
    readonly property color hardwareBorder: "#3b352d"
    readonly property string mono: "DejaVu Sans Mono"
    readonly property int gap: 8
}
