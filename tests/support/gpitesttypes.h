// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The tests' one table of the module's types: a row of test traits for each
// class that plugin/gpiqmltypes.h lists, in its order. A type without its row
// here fails to build every suite that walks the table.
#pragma once

#include "plugin/gpiqmltypes.h"

#include <memory>
#include <vector>

// What a test does with an object: the one behaviour it shares with others.
enum class TestFamily
{
    StateInput,
    HandleInput,
    WheelInput,
    Sensor,
    StateOutput,
    BoolOutput,
    HandleOutput,
    TextOutput,
    List
};

// Left undefined: a listed class without a row is an incomplete type.
template <class T> struct TestRow;

#define GPI_TEST_ROW(className, testFamily, valueBinding)                                          \
    template <> struct TestRow<className>                                                          \
    {                                                                                              \
        static constexpr TestFamily family = TestFamily::testFamily;                               \
        /* A QML binding to the value, so that QML re-reads it on each notification. */            \
        static constexpr const char *binding = valueBinding;                                       \
    };

GPI_TEST_ROW(CGPIOutputBool, BoolOutput, "property int seen: state")
GPI_TEST_ROW(CGPIInputBool, StateInput, "property int seen: state")
GPI_TEST_ROW(CGPIInputHandle, HandleInput, "property real seen: value")
GPI_TEST_ROW(CGPIOutputHandle, HandleOutput, "property real seen: value")
GPI_TEST_ROW(CGPIList, List, "property var seen: list")
GPI_TEST_ROW(CGPISensor, Sensor, "property real seen: value")
GPI_TEST_ROW(CGPIInputWheel, WheelInput, "property int seen: state")
GPI_TEST_ROW(CGPIOutputText, TextOutput, "property string seen: text")
GPI_TEST_ROW(CGPIOutputCommand, StateOutput, "property int seen: state")
GPI_TEST_ROW(CGPIAutoDetect, StateOutput, "property int seen: state")
GPI_TEST_ROW(CGPIInputCommand, StateOutput, "property int seen: state")

#undef GPI_TEST_ROW

struct TestType
{
    const char *qmlName;
    // The GPI type an object of it is of (the list: the type it lists by default).
    GpiType gpiType;
    TestFamily family;
    const char *binding;
    std::unique_ptr<CGPIBase> (*make)();
};

inline bool isInput(TestFamily family)
{
    return family == TestFamily::StateInput || family == TestFamily::HandleInput ||
           family == TestFamily::WheelInput || family == TestFamily::Sensor;
}

// The property that holds an input's reading.
inline const char *inputProperty(TestFamily family)
{
    return family == TestFamily::StateInput || family == TestFamily::WheelInput ? "state" : "value";
}

#define GPI_TEST_COUNT(className, qmlName, type) +1
constexpr int kTestTypeCount = 0 GPI_QML_TYPES(GPI_TEST_COUNT);
#undef GPI_TEST_COUNT

// Every type of the module, in registration order.
inline const std::vector<TestType> &testTypes()
{
#define GPI_TEST_TYPE(className, qmlName, type)                                                    \
    TestType{#qmlName, type, TestRow<className>::family, TestRow<className>::binding,              \
             []() -> std::unique_ptr<CGPIBase> { return std::make_unique<className>(); }},
    static const std::vector<TestType> types{GPI_QML_TYPES(GPI_TEST_TYPE)};
#undef GPI_TEST_TYPE
    return types;
}

// The input types of the table, in its order.
inline const std::vector<TestType> &inputTestTypes()
{
    static const std::vector<TestType> inputs = [] {
        std::vector<TestType> found;
        for (const TestType &type : testTypes())
            if (isInput(type.family))
                found.push_back(type);
        return found;
    }();
    return inputs;
}
