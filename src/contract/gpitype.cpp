#include "core/gpitype.h"

namespace {
// Indexed by value; GPIT_AutoDetect stands for everything outside 0..11.
const char *const kNames[] = {
    "GPIT_OutputBool", "GPIT_InputBool",   "GPIT_OutputHandle",  "GPIT_InputHandle",
    "GPIT_Sensor",     "GPIT_SynchroByOr", "GPIT_SynchroByAnd",  "GPIT_SynchroByExcl",
    "GPIT_InputWheel", "GPIT_OutputText",  "GPIT_OutputCommand", "GPIT_InputCommand",
};
constexpr unsigned int kNamedCount = sizeof(kNames) / sizeof(kNames[0]);
} // namespace

unsigned int gpiTypeMask(GpiType type)
{
    // Unsigned on purpose: negative values fall out of range with the rest.
    const unsigned int value = static_cast<unsigned int>(type);
    return value < kNamedCount ? 1u << value : 0x1000u;
}

QString gpiTypeName(GpiType type)
{
    const unsigned int value = static_cast<unsigned int>(type);
    return QLatin1String(value < kNamedCount ? kNames[value] : "GPIT_AutoDetect");
}

GpiType gpiTypeFromName(const QString &name)
{
    for (unsigned int value = 0; value < kNamedCount; ++value) {
        if (name == QLatin1String(kNames[value]))
            return static_cast<GpiType>(value);
    }
    return GPIT_AutoDetect;
}
