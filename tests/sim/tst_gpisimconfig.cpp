// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The configuration parser: text in, every GPI or one error out.
#include "contract/gpitype.h"
#include "gpisimconfig.h"

#include <QSet>
#include <QtTest>

// Feeds configuration text to GpiSimConfig::parse and checks both outcomes: the definitions it
// returns, or an error text that points at the faulty entry. A table of texts with their expected
// outcomes drives one generic check, while two further cases look at the values inside the
// definitions and at the built-in text. The cases share no state, since each works on the result
// of its own call, so they can run in any order.
class tst_GpiSimConfig : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void fields();
    void builtin();
};

namespace {

// Pastes the entry text unescaped into the "gpis" array, so `1` becomes {"gpis": [1]}. The
// argument may also hold several objects separated by commas, which is how the duplicate and
// reference rows get their second entry.
QByteArray one(const QByteArray &entry)
{
    return "{\"gpis\": [" + entry + "]}";
}

} // namespace

// Failing rows give only a fragment of the message: the index, name or field that the row is
// about. The rest of the wording can change without breaking the row.
void tst_GpiSimConfig::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    // The number of GPIs, or -1 for an error that contains `problem`.
    QTest::addColumn<int>("count");
    // QtTest stores a string literal streamed into a row as a QString, so this column must be a
    // QString too; QFETCH stops the test when the types differ.
    QTest::addColumn<QString>("problem");

    // Thirteen entries, one per type, hence 13. B names L before L is defined, so forward
    // references are valid, and a group takes both a GPIT_InputBool and a GPIT_OutputBool as
    // members. An empty "members" and an absent one both pass.
    QTest::newRow("one of every type") << QByteArray(R"({"gpis": [
            {"name": "B", "type": "GPIT_InputBool", "led": "L", "state": 1},
            {"name": "L", "type": "GPIT_OutputBool", "state": 7},
            {"name": "OH", "type": "GPIT_OutputHandle", "min": -5, "max": 5, "start": 1},
            {"name": "IH", "type": "GPIT_InputHandle", "min": 0, "max": 1023, "value": 3},
            {"name": "S", "type": "GPIT_Sensor", "min": -20.5, "max": 80, "value": 21.25},
            {"name": "Or", "type": "GPIT_SynchroByOr", "members": ["B", "L"]},
            {"name": "And", "type": "GPIT_SynchroByAnd", "members": []},
            {"name": "Excl", "type": "GPIT_SynchroByExcl"},
            {"name": "W", "type": "GPIT_InputWheel"},
            {"name": "T", "type": "GPIT_OutputText", "lines": 4, "chars": 40},
            {"name": "OC", "type": "GPIT_OutputCommand"},
            {"name": "IC", "type": "GPIT_InputCommand"},
            {"name": "A", "type": "GPIT_AutoDetect"}]})")
                                       << 13 << QString();
    // An empty array is a success with zero GPIs, which is why failure is written as -1 and not as
    // 0.
    QTest::newRow("no GPIs") << QByteArray(R"({"gpis": []})") << 0 << QString();
    QTest::newRow("names with blanks and symbols")
        << one(R"({"name": " Fader 1/L ", "type": "GPIT_InputHandle"})") << 1 << QString();

    QTest::newRow("empty file") << QByteArray() << -1 << "the file is empty";
    // Whitespace alone gets the same message as no bytes at all, not a JSON error with an offset.
    QTest::newRow("blank file") << QByteArray(" \n\t ") << -1 << "the file is empty";
    // The text is 10 bytes long, so offset 10 is its end, where the parser ran out of input.
    QTest::newRow("truncated JSON")
        << QByteArray(R"({"gpis": [)") << -1 << "JSON parse error at offset 10";
    QTest::newRow("text after the document")
        << QByteArray(R"({"gpis": []} x)") << -1 << "JSON parse error at offset";
    QTest::newRow("top level array") << QByteArray("[]") << -1 << "top level must be an object";
    QTest::newRow("no gpis") << QByteArray("{}") << -1 << "missing \"gpis\" array";
    QTest::newRow("gpis not an array")
        << QByteArray(R"({"gpis": {}})") << -1 << "\"gpis\" must be an array";
    // The valid "gpis" beside it does not help: a misspelt key is an error, not something to skip.
    QTest::newRow("unknown top-level field")
        << QByteArray(R"({"gpis": [], "gpi": []})") << -1 << "unknown top-level field \"gpi\"";
    QTest::newRow("entry not an object") << one("1") << -1 << "gpis[0]: not an object";
    QTest::newRow("missing name") << one(R"({"type": "GPIT_InputBool"})") << -1
                                  << "gpis[0]: missing \"name\"";
    QTest::newRow("empty name") << one(R"({"name": "", "type": "GPIT_InputBool"})") << -1
                                << "gpis[0]: \"name\" is empty";
    QTest::newRow("name not a string") << one(R"({"name": 5, "type": "GPIT_InputBool"})") << -1
                                       << "gpis[0]: \"name\" must be a string";
    QTest::newRow("control character in name")
        << one(R"({"name": "a\nb", "type": "GPIT_InputBool"})") << -1
        << "gpis[0]: \"name\" contains a control character";
    // In a raw string the escape reaches the JSON parser as six characters, and only the parser
    // turns it into a NUL. The name check therefore has to look at the decoded text.
    QTest::newRow("NUL in name") << one(R"({"name": "a\u0000b", "type": "GPIT_InputBool"})") << -1
                                 << "contains a control character";
    // 257 is one past the limit of 256 that the message states.
    QTest::newRow("overlong name")
        << one("{\"name\": \"" + QByteArray(257, 'n') + "\", \"type\": \"GPIT_InputBool\"}") << -1
        << "longer than 256 characters";
    // Once the name is known, the message carries it after the index: gpis[0] "X".
    QTest::newRow("missing type") << one(R"({"name": "X"})") << -1
                                  << "gpis[0] \"X\": missing \"type\"";
    QTest::newRow("type not a string")
        << one(R"({"name": "X", "type": 1})") << -1 << "\"type\" must be a string";
    QTest::newRow("unknown type") << one(R"({"name": "X", "type": "GPIT_Lamp"})") << -1
                                  << "unknown type \"GPIT_Lamp\"";
    QTest::newRow("type in another case") << one(R"({"name": "X", "type": "gpit_inputbool"})") << -1
                                          << "unknown type \"gpit_inputbool\"";
    // "min" is a known field, but only for handles and sensors; which fields are allowed depends
    // on the entry's type.
    QTest::newRow("field of another type")
        << one(R"({"name": "J", "type": "GPIT_InputWheel", "min": 0})") << -1
        << "unknown field \"min\" for GPIT_InputWheel";
    QTest::newRow("integer given as a string")
        << one(R"({"name": "F", "type": "GPIT_InputHandle", "min": "0"})") << -1
        << "gpis[0] \"F\": field \"min\" must be an integer";
    // 10.5 is refused, not truncated to 10.
    QTest::newRow("fractional integer")
        << one(R"({"name": "F", "type": "GPIT_InputHandle", "max": 10.5})") << -1
        << "field \"max\" must be an integer";
    // 3000000000 is a whole number but lies above INT_MAX, 2147483647, so it has to be refused
    // before any conversion to int.
    QTest::newRow("integer beyond int")
        << one(R"({"name": "F", "type": "GPIT_InputHandle", "max": 3000000000})") << -1
        << "field \"max\" must be an integer";
    QTest::newRow("display without lines")
        << one(R"({"name": "T", "type": "GPIT_OutputText", "lines": 0})") << -1
        << "field \"lines\" must be an integer from 1 to 64";
    QTest::newRow("display too wide")
        << one(R"({"name": "T", "type": "GPIT_OutputText", "chars": 100000})") << -1
        << "field \"chars\" must be an integer from 1 to 256";
    // A button's state is limited to 0 and 1, whereas an LED takes any integer: 7 in the first
    // row, -3 in fields().
    QTest::newRow("button state 2") << one(R"({"name": "B", "type": "GPIT_InputBool", "state": 2})")
                                    << -1 << "field \"state\" must be an integer from 0 to 1";
    QTest::newRow("sensor range as text")
        << one(R"({"name": "S", "type": "GPIT_Sensor", "min": "low"})") << -1
        << "field \"min\" must be a number";
    QTest::newRow("led not a string")
        << one(R"({"name": "B", "type": "GPIT_InputBool", "led": true})") << -1
        << "field \"led\" must be a string";
    QTest::newRow("led unknown") << one(R"({"name": "B", "type": "GPIT_InputBool", "led": "L"})")
                                 << -1 << "\"led\" \"L\" is not a GPIT_OutputBool of this file";
    // The name exists, but with the wrong type. The error belongs to gpis[0] and depends on
    // gpis[1], so references can be judged only after the later entries are known.
    QTest::newRow("led names a button")
        << one(R"({"name": "B", "type": "GPIT_InputBool", "led": "C"},
                  {"name": "C", "type": "GPIT_InputBool"})")
        << -1 << "gpis[0] \"B\": \"led\" \"C\" is not a GPIT_OutputBool";
    QTest::newRow("members not strings")
        << one(R"({"name": "G", "type": "GPIT_SynchroByOr", "members": [1]})") << -1
        << "field \"members\" must be an array of strings";
    QTest::newRow("member unknown")
        << one(R"({"name": "G", "type": "GPIT_SynchroByOr", "members": ["X"]})") << -1
        << "member \"X\" is not a button";
    QTest::newRow("member is a group")
        << one(R"({"name": "G", "type": "GPIT_SynchroByOr", "members": ["H"]},
                  {"name": "H", "type": "GPIT_SynchroByAnd"})")
        << -1 << "member \"H\" is not a button";
    QTest::newRow("member is a fader")
        << one(R"({"name": "G", "type": "GPIT_SynchroByOr", "members": ["F"]},
                  {"name": "F", "type": "GPIT_InputHandle"})")
        << -1 << "member \"F\" is not a button";
    // Counted twice, B would add 0 or 2 pressed members and never exactly one, so an exclusive
    // group could not come on.
    QTest::newRow("member listed twice")
        << one(R"({"name": "G", "type": "GPIT_SynchroByExcl", "members": ["B", "B"]},
                  {"name": "B", "type": "GPIT_InputBool"})")
        << -1 << "member \"B\" is listed twice";
    // The message gives both places: the second use, gpis[1], and the first, gpis[0].
    QTest::newRow("duplicate name")
        << one(R"({"name": "A", "type": "GPIT_InputBool"}, {"name": "A", "type": "GPIT_OutputBool"})")
        << -1 << "gpis[1]: duplicate name \"A\", first at gpis[0]";
    // Otherwise the last one would win unseen.
    QTest::newRow("field given twice")
        << one(R"({"name": "A", "type": "GPIT_InputBool", "state": 1},
                  {"name": "L", "type": "GPIT_OutputBool", "state": 0, "state": 1})")
        << -1 << "gpis[1]: duplicate field \"state\"";
    // The escape decodes to "name", so keys must be compared after unescaping; comparing the raw
    // bytes would miss this pair.
    QTest::newRow("field given twice, once escaped")
        << one(R"({"type": "GPIT_OutputBool", "n\u0061me": "L", "name": "M"})") << -1
        << "gpis[0]: duplicate field \"name\"";
    QTest::newRow("top-level field given twice")
        << QByteArray(R"({"gpis": [], "gpis": [{"name": "L", "type": "GPIT_OutputBool"}]})") << -1
        << "duplicate top-level field \"gpis\"";
    // The first name decodes to text that looks like the start of another entry, and the second
    // entry has "name" as a value. Neither may be taken for a key by the duplicate check, so two
    // GPIs come out.
    QTest::newRow("quotes, braces and commas in a name")
        << one(R"({"name": "\"}, {\"name\": [", "type": "GPIT_OutputBool"},
                  {"name": "name", "type": "GPIT_OutputBool"})")
        << 2 << QString();
    // Two good entries come before the fault; parse() below checks that they are not returned.
    QTest::newRow("bad entry after good ones")
        << one(R"({"name": "A", "type": "GPIT_InputBool"}, {"name": "B", "type": "GPIT_OutputBool"},
                  {"name": "C"})")
        << -1 << "gpis[2] \"C\": missing \"type\"";
}

void tst_GpiSimConfig::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    QFETCH(QString, problem);

    const GpiSimConfig::Result result = GpiSimConfig::parse(text);
    // A count of 0 or more marks a row that must parse; the return keeps it away from the failure
    // checks below.
    if (count >= 0) {
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.gpis.size(), count);
        return;
    }
    QVERIFY(!result.ok());
    QVERIFY2(result.gpis.isEmpty(), "a bad file serves no GPIs, not the ones before the fault");
    QVERIFY2(result.error.contains(problem), qPrintable(result.error));
}

// Given fields land in the GpiDefinition, missing ones take their defaults.
void tst_GpiSimConfig::fields()
{
    const GpiSimConfig::Result result = GpiSimConfig::parse(R"({"gpis": [
        {"name": "F", "type": "GPIT_InputHandle", "min": 10, "max": 20},
        {"name": "M", "type": "GPIT_OutputHandle", "min": 100, "max": 0, "start": 1, "value": 30},
        {"name": "S", "type": "GPIT_Sensor", "min": -20, "max": 80},
        {"name": "T", "type": "GPIT_OutputText"},
        {"name": "L", "type": "GPIT_OutputBool", "state": -3},
        {"name": "B", "type": "GPIT_InputBool", "led": "L", "state": 1},
        {"name": "G", "type": "GPIT_SynchroByAnd", "members": ["B", "L"]}]})");
    // Stops here on an error: a failed result holds no GPIs, and indexing `g` would run out of
    // range.
    QVERIFY2(result.ok(), qPrintable(result.error));
    const QVector<GpiDefinition> &g = result.gpis;

    // QCOMPARE wants one type on both sides, and the definition stores its type as an int, hence
    // the cast.
    QCOMPARE(g[0].type, int(GPIT_InputHandle));
    QCOMPARE(g[0].minimum, 10);
    QCOMPARE(g[0].maximum, 20);
    QCOMPARE(g[0].value, 10); // starts at the minimum
    // A reversed range, 100 down to 0, is kept as written, neither swapped nor refused. The given
    // value 30 wins over the default, which would be the minimum.
    QCOMPARE(g[1].minimum, 100);
    QCOMPARE(g[1].maximum, 0);
    QCOMPARE(g[1].start, 1);
    QCOMPARE(g[1].value, 30);
    QCOMPARE(g[2].minimumReading, -20.0);
    QCOMPARE(g[2].maximumReading, 80.0);
    // Like a fader, a sensor without a value starts at its minimum, here in the floating-point
    // fields.
    QCOMPARE(g[2].reading, -20.0);
    // The defaults of a display that gives no size: 2 lines of 20 characters.
    QCOMPARE(g[3].lines, 2);
    QCOMPARE(g[3].chars, 20);
    QCOMPARE(g[4].state, -3);
    QCOMPARE(g[5].led, QStringLiteral("L"));
    QCOMPARE(g[5].state, 1);
    QCOMPARE(g[6].members, QStringList({"B", "L"}));
}

// The set served without a file is itself a valid configuration with every type.
void tst_GpiSimConfig::builtin()
{
    const GpiSimConfig::Result result = GpiSimConfig::parse(GpiSimConfig::builtinText());
    QVERIFY2(result.ok(), qPrintable(result.error));
    QSet<int> types;
    for (const GpiDefinition &definition : result.gpis)
        types.insert(definition.type);
    // Relies on the type values being contiguous from GPIT_OutputBool to GPIT_AutoDetect. A type
    // missing from the built-in text is reported by name.
    for (int type = GPIT_OutputBool; type <= GPIT_AutoDetect; ++type)
        QVERIFY2(types.contains(type), qPrintable(GpiSimConfig::typeName(type)));
    // Names and numbers must convert both ways for all 13 values, 0 to 12.
    for (int type = 0; type < 13; ++type)
        QCOMPARE(GpiSimConfig::typeFromName(GpiSimConfig::typeName(type)), type);
    // The trailing blank is not trimmed, and -1 stands for an unknown name.
    QCOMPARE(GpiSimConfig::typeFromName("GPIT_Sensor "), -1);
}

// Parsing needs no event loop, so no application object is created.
QTEST_APPLESS_MAIN(tst_GpiSimConfig)
#include "tst_gpisimconfig.moc"
