// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QString>

// Numbered as the GPI server numbers them; never renumber.
enum GpiType : int
{
    GPIT_OutputBool = 0,
    GPIT_InputBool = 1,
    GPIT_OutputHandle = 2,
    GPIT_InputHandle = 3,
    GPIT_Sensor = 4,
    GPIT_SynchroByOr = 5,
    GPIT_SynchroByAnd = 6,
    GPIT_SynchroByExcl = 7,
    GPIT_InputWheel = 8,
    GPIT_OutputText = 9,
    GPIT_OutputCommand = 10,
    GPIT_InputCommand = 11,
    GPIT_AutoDetect = 12,
};

// The server's type filter bit; GPIT_AutoDetect and anything out of range
// give 0x1000.
unsigned int gpiTypeMask(GpiType type);
// "GPIT_AutoDetect" for 12 and for every value outside 0..12.
QString gpiTypeName(GpiType type);
// The value named, exact and case-sensitive, GPIT_AutoDetect's included; -1
// for any other text.
int gpiTypeValue(const QString &name);
// Exact, case-sensitive; anything that is not the name of 0..11 gives
// GPIT_AutoDetect.
GpiType gpiTypeFromName(const QString &name);

// The families of types, one predicate each; they take any int, as a
// configuration or the server may give one out of range.

// A two-valued state of its own: what a synchro set gathers.
constexpr bool gpiIsSwitch(int type)
{
    return type == GPIT_OutputBool || type == GPIT_InputBool || type == GPIT_OutputCommand ||
           type == GPIT_InputCommand || type == GPIT_AutoDetect;
}

// The switches the client writes and pulses.
constexpr bool gpiIsStateOutput(int type)
{
    return gpiIsSwitch(type) && type != GPIT_InputBool;
}

// A state derived from the switches of its set.
constexpr bool gpiIsSynchro(int type)
{
    return type == GPIT_SynchroByOr || type == GPIT_SynchroByAnd || type == GPIT_SynchroByExcl;
}

// A raw value, the handle types'.
constexpr bool gpiIsHandle(int type)
{
    return type == GPIT_InputHandle || type == GPIT_OutputHandle;
}

// Read through the input interface, the server signalling each change.
constexpr bool gpiIsInput(int type)
{
    return type == GPIT_InputBool || type == GPIT_InputHandle || type == GPIT_InputWheel ||
           type == GPIT_Sensor;
}
