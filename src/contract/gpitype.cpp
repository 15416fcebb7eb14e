// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "contract/gpitype.h"

namespace {
// Indexed by value; GPIT_AutoDetect also stands for everything outside 0..12.
const char *const kNames[] = {
    "GPIT_OutputBool", "GPIT_InputBool",   "GPIT_OutputHandle",  "GPIT_InputHandle",
    "GPIT_Sensor",     "GPIT_SynchroByOr", "GPIT_SynchroByAnd",  "GPIT_SynchroByExcl",
    "GPIT_InputWheel", "GPIT_OutputText",  "GPIT_OutputCommand", "GPIT_InputCommand",
    "GPIT_AutoDetect",
};
constexpr int kNameCount = int(sizeof(kNames) / sizeof(kNames[0]));
} // namespace

unsigned int gpiTypeMask(GpiType type)
{
    // Unsigned on purpose: negative values fall out of range with the rest.
    const unsigned int value = static_cast<unsigned int>(type);
    // GPIT_Sensor (4) gives 1u << 4 = 0x10 and GPIT_InputCommand (11) gives 0x800, while 12 and
    // -1, which has become 0xFFFFFFFF, give 0x1000. The test also keeps the shift within the
    // integer's width, beyond which it is undefined.
    return value < GPIT_AutoDetect ? 1u << value : 0x1000u;
}

QString gpiTypeName(GpiType type)
{
    const int value = static_cast<int>(type);
    return QLatin1String(value >= 0 && value < kNameCount ? kNames[value] : "GPIT_AutoDetect");
}

int gpiTypeValue(const QString &name)
{
    for (int value = 0; value < kNameCount; ++value) {
        if (name == QLatin1String(kNames[value]))
            return value;
    }
    return -1;
}

GpiType gpiTypeFromName(const QString &name)
{
    const int value = gpiTypeValue(name);
    return value < 0 ? GPIT_AutoDetect : static_cast<GpiType>(value);
}
