// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The simulator's configuration reader on arbitrary text: it never crashes,
// it either gives an error and no GPI or a set that holds together, and it
// gives the same answer twice.
#include "contract/gpitype.h"
#include "gpisimconfig.h"

#include <QSet>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Ends in abort() because a fuzzer records that as a crash and keeps the input; merely returning
// would let the run go on as if the input had passed.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_simconfig: %s\n", what);
    std::abort();
}

// Unlike assert(), this still checks when NDEBUG is defined.
void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

bool sameDefinition(const GpiDefinition &a, const GpiDefinition &b)
{
    // NaN never equals itself, so plain == would report two identical parses as different; x != x
    // holds only for NaN, and two NaNs count as the same reading.
    const auto same = [](double x, double y) { return x == y || (x != x && y != y); };
    return a.name == b.name && a.type == b.type && a.state == b.state && a.minimum == b.minimum &&
           a.maximum == b.maximum && a.value == b.value && a.start == b.start &&
           same(a.minimumReading, b.minimumReading) && same(a.maximumReading, b.maximumReading) &&
           same(a.reading, b.reading) && a.lines == b.lines && a.chars == b.chars &&
           a.led == b.led && a.members == b.members;
}

void checkSet(const QVector<GpiDefinition> &gpis)
{
    check(gpis.size() <= 4096, "at most 4096 GPIs");
    // Filled completely before the second loop reads it, so an LED or a member may name a GPI that
    // comes later in the list.
    QHash<QString, int> types;
    for (const GpiDefinition &definition : gpis) {
        // QString counts UTF-16 units, so a character outside the basic plane uses two of the 256.
        check(!definition.name.isEmpty() && definition.name.size() <= 256,
              "a name of 1 to 256 characters");
        for (const QChar c : definition.name)
            check(c.unicode() >= 0x20 && c.unicode() != 0x7F, "no control character in a name");
        check(!types.contains(definition.name), "names are unique");
        check(definition.type >= 0 && definition.type < 13, "a known type");
        check(GpiSimConfig::typeFromName(GpiSimConfig::typeName(definition.type)) ==
                  definition.type,
              "the type's name reads back");
        types.insert(definition.name, definition.type);
        if (definition.type == GPIT_OutputText)
            check(definition.lines >= 1 && definition.lines <= 64 && definition.chars >= 1 &&
                      definition.chars <= 256,
                  "a display of 1 to 64 lines of 1 to 256 characters");
        if (definition.type == GPIT_InputBool)
            check(definition.state == 0 || definition.state == 1, "a button is up or down");
    }
    for (const GpiDefinition &definition : gpis) {
        // A name the set lacks yields -1, which the first loop's range check keeps from being a
        // stored type, so a dangling LED name fails like one of the wrong type.
        if (!definition.led.isEmpty())
            check(types.value(definition.led, -1) == GPIT_OutputBool,
                  "an LED is an output of the set");
        // The set drops repeats: members A, B, A give 2 against 3.
        check(QSet<QString>(definition.members.begin(), definition.members.end()).size() ==
                  definition.members.size(),
              "no member twice");
        for (const QString &member : definition.members)
            check(gpiIsSwitch(types.value(member, -1)), "members are state GPIs of the set");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The length is passed explicitly, so zero bytes within the input reach the parser too.
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    const GpiSimConfig::Result result = GpiSimConfig::parse(text);
    if (result.ok())
        checkSet(result.gpis);
    else
        check(result.gpis.isEmpty(), "an error comes with no GPI");

    // A second parse exposes state kept between calls or fields left unset.
    const GpiSimConfig::Result again = GpiSimConfig::parse(text);
    // The sizes must match before the loop below indexes both lists with one counter.
    check(again.error == result.error && again.gpis.size() == result.gpis.size(),
          "the same text reads the same");
    for (int i = 0; i < result.gpis.size(); ++i)
        check(sameDefinition(again.gpis[i], result.gpis[i]), "the same text reads the same GPIs");
    return 0;
}
