// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "contract/gpitype.h"

#include <QtTest>

// Checks the GPI type helpers from their data tables: byValue() takes integers to a mask and a
// name and back, fromName() takes strings to types, and families() asks each family predicate
// about a value. Qt Test calls a slot once per row of its _data() twin, so the column names and
// types there must match the QFETCH lines. Out-of-range input matters throughout: mask and name
// fall back to GPIT_AutoDetect, while the family predicates answer no.
class tst_GpiType : public QObject
{
    Q_OBJECT

private slots:
    void byValue_data();
    void byValue();
    void fromName_data();
    void fromName();
    void families_data();
    void families();
};

void tst_GpiType::byValue_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<uint>("mask");
    QTest::addColumn<QString>("name");

    // Indexed by the enum's numeric value, so the order here is part of the check: names[4] must
    // be the name of type 4.
    const char *const names[] = {"GPIT_OutputBool",   "GPIT_InputBool",     "GPIT_OutputHandle",
                                 "GPIT_InputHandle",  "GPIT_Sensor",        "GPIT_SynchroByOr",
                                 "GPIT_SynchroByAnd", "GPIT_SynchroByExcl", "GPIT_InputWheel",
                                 "GPIT_OutputText",   "GPIT_OutputCommand", "GPIT_InputCommand",
                                 "GPIT_AutoDetect"};
    // Types 0 to 11 have the bit of their own number, so GPIT_Sensor (4) gives 1u << 4 = 0x10.
    for (int value = 0; value <= 12; ++value) {
        QTest::addRow("%s", names[value])
            << value << (value < 12 ? 1u << value : 0x1000u) << QString(names[value]);
    }
    // Out of range, on both sides of the unsigned test.
    QTest::newRow("13") << 13 << 0x1000u << "GPIT_AutoDetect";
    QTest::newRow("99") << 99 << 0x1000u << "GPIT_AutoDetect";
    QTest::newRow("-1") << -1 << 0x1000u << "GPIT_AutoDetect";
    QTest::newRow("INT_MIN") << INT_MIN << 0x1000u << "GPIT_AutoDetect";
}

void tst_GpiType::byValue()
{
    QFETCH(int, value);
    QFETCH(uint, mask);
    QFETCH(QString, name);
    const GpiType type = static_cast<GpiType>(value);

    // The mask and name of an unknown value are those of type 12: for 99 the row expects 0x1000
    // and GPIT_AutoDetect.
    QCOMPARE(gpiTypeMask(type), mask);
    QCOMPARE(gpiTypeName(type), name);
    // Round trip: the value itself in range, GPIT_AutoDetect outside.
    QCOMPARE(int(gpiTypeFromName(gpiTypeName(type))), value >= 0 && value <= 12 ? value : 12);
}

void tst_GpiType::fromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    // What the simulator reads a configuration's type by: no value for a non-name.
    QTest::addColumn<int>("value");

    // The two result columns differ only for a string that is no name: the type falls back to 12,
    // the value is -1. GPIT_AutoDetect itself gives 12 in both.
    QTest::newRow("synchro by and") << "GPIT_SynchroByAnd" << 6 << 6;
    QTest::newRow("first name") << "GPIT_OutputBool" << 0 << 0;
    QTest::newRow("last named") << "GPIT_InputCommand" << 11 << 11;
    QTest::newRow("auto detect itself") << "GPIT_AutoDetect" << 12 << 12;
    QTest::newRow("lower case") << "gpit_sensor" << 12 << -1;
    QTest::newRow("trailing blank") << "GPIT_Sensor " << 12 << -1;
    QTest::newRow("leading blank") << " GPIT_Sensor" << 12 << -1;
    QTest::newRow("prefix only") << "GPIT_Sens" << 12 << -1;
    QTest::newRow("empty") << "" << 12 << -1;
    QTest::newRow("null") << QString() << 12 << -1;
    QTest::newRow("other text") << "Foo" << 12 << -1;
    // The explicit length keeps what follows the NUL: 11 characters, the NUL and the x make 13.
    // Without it the string would end at the NUL and be a valid name.
    QTest::newRow("embedded NUL") << QString::fromUtf16(u"GPIT_Sensor\0x", 13) << 12 << -1;
}

void tst_GpiType::fromName()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(int, value);
    QCOMPARE(int(gpiTypeFromName(name)), type);
    QCOMPARE(gpiTypeValue(name), value);
}

void tst_GpiType::families_data()
{
    QTest::addColumn<int>("value");
    // The families the value belongs to, in the order families() names them.
    QTest::addColumn<QStringList>("families");

    QTest::newRow("OutputBool") << 0 << QStringList{"switch", "state output"};
    QTest::newRow("InputBool") << 1 << QStringList{"switch", "input"};
    QTest::newRow("OutputHandle") << 2 << QStringList{"handle"};
    QTest::newRow("InputHandle") << 3 << QStringList{"handle", "input"};
    QTest::newRow("Sensor") << 4 << QStringList{"input"};
    QTest::newRow("SynchroByOr") << 5 << QStringList{"synchro"};
    QTest::newRow("SynchroByAnd") << 6 << QStringList{"synchro"};
    QTest::newRow("SynchroByExcl") << 7 << QStringList{"synchro"};
    QTest::newRow("InputWheel") << 8 << QStringList{"input"};
    QTest::newRow("OutputText") << 9 << QStringList{};
    QTest::newRow("OutputCommand") << 10 << QStringList{"switch", "state output"};
    QTest::newRow("InputCommand") << 11 << QStringList{"switch", "state output"};
    // In range, type 12 has families of its own; 13 has none, although byValue() expects it to be
    // named GPIT_AutoDetect too.
    QTest::newRow("AutoDetect") << 12 << QStringList{"switch", "state output"};
    // A configuration's unknown type, and the server's out of range.
    QTest::newRow("-1") << -1 << QStringList{};
    QTest::newRow("13") << 13 << QStringList{};
}

void tst_GpiType::families()
{
    QFETCH(int, value);
    QFETCH(QStringList, families);
    // The order of these tests must stay that of the lists in families_data(), because QCOMPARE
    // compares string lists element by element.
    QStringList found;
    if (gpiIsSwitch(value))
        found << "switch";
    if (gpiIsStateOutput(value))
        found << "state output";
    if (gpiIsSynchro(value))
        found << "synchro";
    if (gpiIsHandle(value))
        found << "handle";
    if (gpiIsInput(value))
        found << "input";
    QCOMPARE(found, families);
}

// No application object is created: these tests call plain functions and need no event loop.
QTEST_APPLESS_MAIN(tst_GpiType)
#include "tst_gpitype.moc"
