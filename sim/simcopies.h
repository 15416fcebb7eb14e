// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// One copy of this library serves a process. A copy loaded from another file
// (a GPI_INPROC_SERVERS entry naming a copy, a second import path) would serve
// GPIs of its own that the other copy's control API never sees, so the second
// copy to ask is refused, loudly.
#pragma once

#include "gpisimglobal.h"

#include <QString>
#include <QStringList>

class SimCopies
{
public:
    // Decided once per copy, on the first call: false when another copy of the
    // library already serves the process, with one warning naming both files.
    static bool serves();
    static QString thisFile();

private:
    static bool decide();
    // What the other copies loaded in the process report through
    // GpiSimulatorServingFile(); one source per system finds them.
    static QStringList otherServingFiles();
};

// This copy's file (UTF-8) once it serves the process, null before or if refused.
extern "C" GPISIM_EXPORT const char *GpiSimulatorServingFile();
