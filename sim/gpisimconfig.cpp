// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "gpisimconfig.h"

#include "contract/gpitype.h"
#include "simjsonkeys.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <climits>
#include <cmath>

namespace {

// Bounds that keep a configuration from asking for absurd amounts of memory or
// handles: every input GPI owns named events.
constexpr int kMaxGpis = 4096;
constexpr int kMaxNameLength = 256;
// With kMaxChars this bounds one display to 64 * 256 = 16384 characters.
constexpr int kMaxLines = 64;
constexpr int kMaxChars = 256;

// The fields each type accepts besides "name" and "type".
QStringList fieldsOf(int type)
{
    switch (type) {
    case GPIT_InputBool:
        return {"led", "state"};
    case GPIT_OutputBool:
    case GPIT_OutputCommand:
    case GPIT_InputCommand:
    case GPIT_AutoDetect:
        return {"state"};
    case GPIT_InputHandle:
    case GPIT_Sensor:
        return {"min", "max", "value"};
    case GPIT_OutputHandle:
        return {"min", "max", "value", "start"};
    case GPIT_OutputText:
        return {"lines", "chars"};
    case GPIT_SynchroByOr:
    case GPIT_SynchroByAnd:
    case GPIT_SynchroByExcl:
        return {"members"};
    // Types without fields of their own, such as GPIT_InputWheel: readEntry() then accepts nothing
    // but "name" and "type".
    default:
        return {};
    }
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Reads the optional fields of one entry and keeps the first problem found.
class EntryReader
{
public:
    // Keeps a reference to the object, not a copy, so the object must outlive the reader; in
    // readEntry() both are locals and the object is declared first.
    EntryReader(const QJsonObject &object, const QString &where) : m_object(object), m_where(where)
    {}

    const QString &error() const { return m_error; }
    // Later problems are dropped, so the readers can be called in a row without a check after each
    // one, and the message names the first field that went wrong in reading order.
    void fail(const QString &problem)
    {
        if (m_error.isEmpty())
            m_error = m_where + QStringLiteral(": ") + problem;
    }

    // An absent field leaves out untouched, so whatever the caller put there is the default. The
    // same holds for the other readers, and for a field that fails its check.
    void integer(const char *key, int &out, qint64 low = INT_MIN, qint64 high = INT_MAX)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined())
            return;
        const double d = v.toDouble();
        // JSON numbers arrive as doubles: 12.0 passes as 12, while 12.5 differs from its floor and
        // fails. A value that is not a number converts to 0, which is why isDouble() is tested as
        // well. The range must be checked before the cast below, since converting a double outside
        // int's range is undefined.
        if (!v.isDouble() || d != std::floor(d) || d < double(low) || d > double(high)) {
            // The range is spelled out only when the caller narrowed it. "lines" set to 65 gives
            // "must be an integer from 1 to 64"; a plain integer field gets the message without a
            // range.
            const bool bounded = low != INT_MIN || high != INT_MAX;
            fail(QStringLiteral("field %1 must be an integer%2")
                     .arg(quoted(QLatin1String(key)),
                          bounded ? QStringLiteral(" from %1 to %2").arg(low).arg(high)
                                  : QString()));
            return;
        }
        out = int(d);
    }

    void real(const char *key, double &out)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined())
            return;
        if (!v.isDouble()) {
            fail(QStringLiteral("field %1 must be a number").arg(quoted(QLatin1String(key))));
            return;
        }
        out = v.toDouble();
    }

    void string(const char *key, QString &out)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined())
            return;
        if (!v.isString()) {
            fail(QStringLiteral("field %1 must be a string").arg(quoted(QLatin1String(key))));
            return;
        }
        // An empty string is accepted here; for "led" it means the same as no LED, because
        // checkReferences() skips it.
        out = v.toString();
    }

    void stringList(const char *key, QStringList &out)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined())
            return;
        const QJsonArray array = v.toArray();
        // toArray() gives an empty array for anything that is not one, so the loop alone would let
        // a number or an object through. A real but empty array passes.
        bool allStrings = v.isArray();
        for (const QJsonValue &item : array)
            allStrings = allStrings && item.isString();
        if (!allStrings) {
            fail(QStringLiteral("field %1 must be an array of strings")
                     .arg(quoted(QLatin1String(key))));
            return;
        }
        // The list from the file replaces the default instead of adding to it.
        out.clear();
        for (const QJsonValue &item : array)
            out << item.toString();
    }

private:
    const QJsonObject &m_object;
    const QString m_where;
    QString m_error;
};

// Returns the problem without its position, or an empty string when the name is usable. The order
// matters: each test relies on the ones before it, so that a number is reported as a wrong type
// and not as an empty name.
QString nameProblem(const QJsonValue &name)
{
    if (name.isUndefined())
        return QStringLiteral("missing \"name\"");
    if (!name.isString())
        return QStringLiteral("\"name\" must be a string");
    const QString text = name.toString();
    if (text.isEmpty())
        return QStringLiteral("\"name\" is empty");
    // size() counts UTF-16 units, so a character outside the basic plane takes two of the 256.
    if (text.size() > kMaxNameLength)
        return QStringLiteral("\"name\" is longer than %1 characters").arg(kMaxNameLength);
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("\"name\" contains a control character");
    return QString();
}

// One entry of "gpis"; the references between entries are checked afterwards.
QString readEntry(const QJsonValue &value, int index, GpiDefinition &definition)
{
    // Errors carry only the index until the name is known to be good; after that they read like
    // gpis[3] "Mute1".
    const QString position = QStringLiteral("gpis[%1]").arg(index);
    if (!value.isObject())
        return position + QStringLiteral(": not an object");
    const QJsonObject object = value.toObject();
    const QString problem = nameProblem(object.value(QLatin1String("name")));
    if (!problem.isEmpty())
        return position + QStringLiteral(": ") + problem;
    definition.name = object.value(QLatin1String("name")).toString();
    const QString where = position + QLatin1Char(' ') + quoted(definition.name);

    const QJsonValue type = object.value(QLatin1String("type"));
    if (type.isUndefined())
        return where + QStringLiteral(": missing \"type\"");
    if (!type.isString())
        return where + QStringLiteral(": \"type\" must be a string");
    // A negative type stands for an unknown name, and checkReferences() uses -1 in the same sense.
    definition.type = GpiSimConfig::typeFromName(type.toString());
    if (definition.type < 0)
        return where + QStringLiteral(": unknown type ") + quoted(type.toString());

    // Refusing unknown fields keeps a misspelled one from silently falling back to its default. It
    // also lets the reads below run without regard to the type: a field that does not belong to
    // this type cannot be present any more, so its read does nothing. A new field must therefore
    // be added to fieldsOf() as well as read here.
    const QStringList fields = fieldsOf(definition.type);
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != QLatin1String("name") && it.key() != QLatin1String("type") &&
            !fields.contains(it.key()))
            return where + QStringLiteral(": unknown field %1 for %2")
                               .arg(quoted(it.key()), type.toString());
    }

    EntryReader read(object, where);
    // A button is either 0 or 1; the other types that have a state take any int.
    read.integer("state", definition.state, definition.type == GPIT_InputBool ? 0 : INT_MIN,
                 definition.type == GPIT_InputBool ? 1 : INT_MAX);
    read.string("led", definition.led);
    read.stringList("members", definition.members);
    read.integer("lines", definition.lines, 1, kMaxLines);
    read.integer("chars", definition.chars, 1, kMaxChars);
    if (definition.type == GPIT_Sensor) {
        read.real("min", definition.minimumReading);
        read.real("max", definition.maximumReading);
        // The order is essential: the minimum has to be read before it becomes the default, and
        // "value" has to come last to override it. A sensor from -20 to 80 starts at -20 without
        // "value", and at 24.5 when the file says so.
        definition.reading = definition.minimumReading;
        read.real("value", definition.reading);
    } else {
        read.integer("min", definition.minimum);
        read.integer("max", definition.maximum);
        // The same order for handles, in integers: with "min" 0, a fader without "value" starts at
        // 0 and one with "value" 800 starts at 800.
        definition.value = definition.minimum;
        read.integer("value", definition.value);
        read.integer("start", definition.start);
    }
    // Empty when every field was fine. After an error the definition may be half filled; parse()
    // discards it.
    return read.error();
}

// A button's LED and a group's members must be GPIs of the same file.
QString checkReferences(const QVector<GpiDefinition> &gpis, const QHash<QString, int> &index)
{
    auto typeOf = [&](const QString &name) {
        // -1 marks a name that is not in the file. It cannot be mistaken for a real type, since
        // readEntry() lets no negative type through.
        const int i = index.value(name, -1);
        return i < 0 ? -1 : gpis[i].type;
    };
    // Runs once all entries are known, so an entry may refer to a later one: in the built-in text
    // "Play" at index 0 names "PlayLED" at index 5.
    for (int i = 0; i < gpis.size(); ++i) {
        const GpiDefinition &definition = gpis[i];
        const QString where = QStringLiteral("gpis[%1] %2: ").arg(i).arg(quoted(definition.name));
        if (!definition.led.isEmpty() && typeOf(definition.led) != GPIT_OutputBool)
            return where + QStringLiteral("\"led\" %1 is not a GPIT_OutputBool of this file")
                               .arg(quoted(definition.led));
        for (int m = 0; m < definition.members.size(); ++m) {
            const QString &member = definition.members[m];
            if (!gpiIsSwitch(typeOf(member)))
                return where + QStringLiteral("member %1 is not a button, LED, command or "
                                              "auto-detect GPI of this file")
                                   .arg(quoted(member));
            // indexOf() finds the first occurrence, so a repeat shows up as a smaller index: in
            // ["Mute1", "Mute2", "Mute1"] the item at 2 is found at 0.
            if (definition.members.indexOf(member) != m)
                return where + QStringLiteral("member %1 is listed twice").arg(quoted(member));
        }
    }
    return QString();
}

} // namespace

// All or nothing: the result holds either every definition and an empty error, or an error and no
// definitions. The checks go from the outside in, and the first failure ends the parse.
GpiSimConfig::Result GpiSimConfig::parse(const QByteArray &text)
{
    Result result;
    auto failed = [&](const QString &error) {
        // Entries read before the failure must not reach the caller as a partial configuration.
        result.gpis.clear();
        result.error = error;
        return result;
    };
    // Tested first, so that a blank file gets a plain message instead of a JSON parse error.
    if (text.trimmed().isEmpty())
        return failed(QStringLiteral("the file is empty"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failed(QStringLiteral("JSON parse error at offset %1: %2")
                          .arg(parseError.offset)
                          .arg(parseError.errorString()));
    // Needs the raw text, because a QJsonObject holds one value per key and no longer shows that a
    // key was repeated. By now the text is known to be well-formed JSON.
    const QString duplicate = duplicateJsonKey(text);
    if (!duplicate.isEmpty())
        return failed(duplicate);
    // An array at the top level is valid JSON too and gets this far.
    if (!document.isObject())
        return failed(QStringLiteral("the top level must be an object with a \"gpis\" array"));
    const QJsonObject top = document.object();
    for (auto it = top.begin(); it != top.end(); ++it)
        if (it.key() != QLatin1String("gpis"))
            return failed(QStringLiteral("unknown top-level field %1").arg(quoted(it.key())));
    const QJsonValue list = top.value(QLatin1String("gpis"));
    if (list.isUndefined())
        return failed(QStringLiteral("missing \"gpis\" array"));
    if (!list.isArray())
        return failed(QStringLiteral("\"gpis\" must be an array"));
    // An empty array is valid and gives a result with no GPIs and no error.
    const QJsonArray entries = list.toArray();
    if (entries.size() > kMaxGpis)
        return failed(QStringLiteral("more than %1 GPIs").arg(kMaxGpis));

    // Maps each name to its position in the file. That is also its position in result.gpis, since
    // each accepted entry is appended and a bad one ends the parse; checkReferences() depends on
    // this.
    QHash<QString, int> index;
    for (int i = 0; i < entries.size(); ++i) {
        GpiDefinition definition;
        const QString error = readEntry(entries[i], i, definition);
        if (!error.isEmpty())
            return failed(error);
        // Checked before the insert, which would overwrite the first position that the message
        // reports.
        if (index.contains(definition.name))
            return failed(QStringLiteral("gpis[%1]: duplicate name %2, first at gpis[%3]")
                              .arg(i)
                              .arg(quoted(definition.name))
                              .arg(index.value(definition.name)));
        index.insert(definition.name, i);
        result.gpis.append(definition);
    }
    const QString error = checkReferences(result.gpis, index);
    if (!error.isEmpty())
        return failed(error);
    return result;
}

int GpiSimConfig::typeFromName(const QString &name)
{
    return gpiTypeValue(name);
}

QString GpiSimConfig::typeName(int type)
{
    // Keeps a number outside this range from being cast to the enum; the caller gets an empty
    // string for it.
    if (type < GPIT_OutputBool || type > GPIT_AutoDetect)
        return QString();
    return gpiTypeName(static_cast<GpiType>(type));
}

// JSON text, not finished definitions, so it has to pass parse() like a file. Names used in "led"
// and "members" must change together with their entries: renaming only "PlayLED" would make
// parse() fail at gpis[0].
QByteArray GpiSimConfig::builtinText()
{
    // A small console: transport buttons with their LEDs, two channel strips,
    // motor faders, a jog wheel, two sensors, two displays, commands and the
    // three kinds of synchronisation group.
    return QByteArrayLiteral(R"({"gpis": [
  {"name": "Play",          "type": "GPIT_InputBool", "led": "PlayLED"},
  {"name": "Stop",          "type": "GPIT_InputBool", "led": "StopLED"},
  {"name": "Record",        "type": "GPIT_InputBool", "led": "RecordLED"},
  {"name": "Mute1",         "type": "GPIT_InputBool", "led": "Mute1LED"},
  {"name": "Mute2",         "type": "GPIT_InputBool", "led": "Mute2LED"},
  {"name": "PlayLED",       "type": "GPIT_OutputBool"},
  {"name": "StopLED",       "type": "GPIT_OutputBool"},
  {"name": "RecordLED",     "type": "GPIT_OutputBool"},
  {"name": "Mute1LED",      "type": "GPIT_OutputBool"},
  {"name": "Mute2LED",      "type": "GPIT_OutputBool"},
  {"name": "OnAirLight",    "type": "GPIT_OutputBool"},
  {"name": "Fader1",        "type": "GPIT_InputHandle", "min": 0, "max": 1023},
  {"name": "Fader2",        "type": "GPIT_InputHandle", "min": 0, "max": 1023},
  {"name": "MasterFader",   "type": "GPIT_InputHandle", "min": 0, "max": 1023, "value": 800},
  {"name": "MotorFader1",   "type": "GPIT_OutputHandle", "min": 0, "max": 1023},
  {"name": "MotorFader2",   "type": "GPIT_OutputHandle", "min": 0, "max": 1023},
  {"name": "JogWheel",      "type": "GPIT_InputWheel"},
  {"name": "GainEncoder",   "type": "GPIT_InputWheel"},
  {"name": "Temperature",   "type": "GPIT_Sensor", "min": -20.0, "max": 80.0, "value": 24.5},
  {"name": "SupplyVoltage", "type": "GPIT_Sensor", "min": 0.0, "max": 15.0, "value": 12.0},
  {"name": "MainDisplay",   "type": "GPIT_OutputText", "lines": 4, "chars": 40},
  {"name": "ChannelDisplay","type": "GPIT_OutputText", "lines": 2, "chars": 20},
  {"name": "StartTape",     "type": "GPIT_OutputCommand"},
  {"name": "NextCue",       "type": "GPIT_OutputCommand"},
  {"name": "Talkback",      "type": "GPIT_InputCommand"},
  {"name": "RemoteStart",   "type": "GPIT_InputCommand"},
  {"name": "AuxPort1",      "type": "GPIT_AutoDetect"},
  {"name": "AuxPort2",      "type": "GPIT_AutoDetect"},
  {"name": "AnyMute",       "type": "GPIT_SynchroByOr",   "members": ["Mute1", "Mute2"]},
  {"name": "AllMuted",      "type": "GPIT_SynchroByAnd",  "members": ["Mute1", "Mute2"]},
  {"name": "Transport",     "type": "GPIT_SynchroByExcl", "members": ["Play", "Stop", "Record"]}
]}
)");
}
