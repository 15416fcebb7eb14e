// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The GPI server's interfaces as the server compiled them: every method the
// plug-in calls at its vtable position with its argument types, and every
// identifier as the server registers it. A slip here compiles and links, and
// then calls the wrong method of the real server.
#include "contract/gpiinterfaces.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

// The type of a pointer to a method of I, calling convention included. The assertions below
// compare it with decltype(&I::Name), which names the class that declares the method, so they also
// fail if a method moves to a base interface. They settle types at compile time; the positions and
// identifiers are compared when the tests run.
template <class I, class R, class... A> using Method = R (STDMETHODCALLTYPE I::*)(A...);

// Argument types are part of the binary contract as much as positions are.
static_assert(std::is_same_v<decltype(&IGpiEnumerator::FindGpi),
                             Method<IGpiEnumerator, HRESULT, BSTR, int *, int *>>);
static_assert(std::is_same_v<decltype(&IGpiEnumerator::CreateGpi),
                             Method<IGpiEnumerator, HRESULT, BSTR, IUnknown **>>);
// The mask is unsigned, unlike the plain int of the other integer arguments; is_same_v accepts no
// conversion between the two.
static_assert(std::is_same_v<decltype(&IGpiEnumerator::SetTypeMask),
                             Method<IGpiEnumerator, HRESULT, unsigned int>>);
static_assert(std::is_same_v<decltype(&IGpiEnumerator::NextGpi),
                             Method<IGpiEnumerator, HRESULT, int *, BSTR *, int *>>);
static_assert(std::is_same_v<decltype(&IVelInputGPI::GetCounts),
                             Method<IVelInputGPI, HRESULT, int *, int *, int *>>);
static_assert(std::is_same_v<decltype(&IVelInputGPI::GetEventNames),
                             Method<IVelInputGPI, HRESULT, BSTR *, BSTR *>>);
static_assert(std::is_same_v<decltype(&IGpiInputBoolExt::GetProperLEDGPIName),
                             Method<IGpiInputBoolExt, HRESULT, BSTR *>>);
static_assert(
    std::is_same_v<decltype(&IGpiInputHandle::GetValue), Method<IGpiInputHandle, HRESULT, int *>>);
static_assert(std::is_same_v<decltype(&IGpiInputHandle::GetEventName),
                             Method<IGpiInputHandle, HRESULT, BSTR *>>);
static_assert(std::is_same_v<decltype(&IGpiInputHandle::GetRange),
                             Method<IGpiInputHandle, HRESULT, int *, int *, int *>>);
static_assert(std::is_same_v<decltype(&IGpiInputWheel::GetCounts),
                             Method<IGpiInputWheel, HRESULT, int *, int *, int *>>);
static_assert(std::is_same_v<decltype(&IGpiInputWheel::GetEventName),
                             Method<IGpiInputWheel, HRESULT, BSTR *>>);
// The sensor works in double where the handle and wheel interfaces use int. Reading through the
// wrong pointer type would misinterpret the bytes and could write past the caller's variable.
static_assert(
    std::is_same_v<decltype(&IGpiSensor::GetValue), Method<IGpiSensor, HRESULT, double *>>);
static_assert(
    std::is_same_v<decltype(&IGpiSensor::GetEventName), Method<IGpiSensor, HRESULT, BSTR *>>);
static_assert(std::is_same_v<decltype(&IGpiSensor::GetRange),
                             Method<IGpiSensor, HRESULT, double *, double *>>);
static_assert(
    std::is_same_v<decltype(&IVelOutputGPI::GetState), Method<IVelOutputGPI, HRESULT, int *>>);
static_assert(
    std::is_same_v<decltype(&IVelOutputGPI::SetState), Method<IVelOutputGPI, HRESULT, int>>);
static_assert(std::is_same_v<decltype(&IVelOutputGPI::Pulse), Method<IVelOutputGPI, HRESULT, int>>);
static_assert(std::is_same_v<decltype(&IGpiOutputHandle::GetValue),
                             Method<IGpiOutputHandle, HRESULT, int *>>);
static_assert(
    std::is_same_v<decltype(&IGpiOutputHandle::SetValue), Method<IGpiOutputHandle, HRESULT, int>>);
static_assert(std::is_same_v<decltype(&IGpiOutputHandle::GetRange),
                             Method<IGpiOutputHandle, HRESULT, int *, int *, int *>>);
static_assert(std::is_same_v<decltype(&IGpiOutputText::GetSize),
                             Method<IGpiOutputText, HRESULT, int *, int *>>);
// Text goes in as a BSTR by value, while the getters that return text take a BSTR * to fill in.
static_assert(std::is_same_v<decltype(&IGpiOutputText::WriteText),
                             Method<IGpiOutputText, HRESULT, int, int, BSTR>>);

// An interface is a bare vtable pointer: no data, no second base.
template <class... I>
constexpr bool allBareVtables = ((std::is_polymorphic_v<I> && std::is_abstract_v<I> &&
                                  sizeof(I) == sizeof(void *) &&
                                  std::is_base_of_v<IUnknown, I>)&&...);
// The fold joins the conditions of all listed interfaces with &&, so a failure does not say which
// one broke them. A data member or a second polymorphic base would make an object larger than one
// pointer.
static_assert(
    allBareVtables<IGpiEnumerator, IVelInputGPI, IGpiInputBoolExt, IGpiInputHandle, IGpiInputWheel,
                   IGpiSensor, IVelOutputGPI, IGpiOutputHandle, IGpiOutputText>);

// 1-based vtable position of a virtual method, read from its member pointer:
// GCC and Clang, on Linux and with mingw-w64, store 1 plus the method's byte
// offset in the vtable. A virtual destructor or a method moved in the header
// shifts it.
template <class M> int position(M method)
{
    // Guards the decoding below: a compiler that stores member pointers in another form, such as a
    // single word, stops here at compile time instead of yielding meaningless positions.
    static_assert(sizeof(M) == 2 * sizeof(std::ptrdiff_t), "Itanium member-pointer layout");
    // The first word describes the function, the second is the adjustment of the this pointer,
    // which is not needed here.
    std::ptrdiff_t raw[2];
    // Copying the bytes is the way to look inside, since a member pointer cannot be cast to an
    // integer.
    std::memcpy(raw, &method, sizeof raw);
    // Virtual entries have the low bit set by the added 1. Zero never equals an expected position,
    // as these count from 1, so a method that lost its virtual fails the test.
    if ((raw[0] & 1) == 0)
        return 0; // not virtual
    // With 8-byte pointers the fourth method lies at offset 24 and is stored as 25: (25 - 1) / 8 +
    // 1 = 4. With 4-byte pointers it is stored as 13: 12 / 4 + 1 = 4. The cast keeps the division
    // signed.
    return static_cast<int>((raw[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void *))) + 1;
}

// One row of the position table. SLOT fills the fields by order, so they must not be rearranged.
struct Slot
{
    const char *method;
    int position;
    int expected;
};

// Builds the row's label and its measured position from the same two names, so they cannot
// disagree. It takes the address &I::M and thus works only for names that are not overloaded;
// QueryInterface is therefore written out below with a cast that selects one signature.
#define SLOT(I, M, N)                                                                              \
    Slot                                                                                           \
    {                                                                                              \
#I "::" #M, position(&I::M), N                                                             \
    }

TEST(Interfaces, MethodsKeepTheirServerPositions)
{
    // IUnknown takes positions 1 to 3, so an interface's own methods start at 4 when it derives
    // directly from it. FindGpi at 10 therefore has six entries of its own interface or a base
    // between, and CreateGpi (11) and SetTypeMask (15) have three. Those entries must stay in the
    // header even though no row names them.
    const Slot slots[] = {
        // The system's IUnknown on Windows; the port must agree with it.
        {"IUnknown::QueryInterface",
         position(
             static_cast<Method<IUnknown, HRESULT, REFIID, void **>>(&IUnknown::QueryInterface)),
         1},
        SLOT(IUnknown, AddRef, 2),
        SLOT(IUnknown, Release, 3),
        SLOT(IClassFactory, CreateInstance, 4),
        SLOT(IClassFactory, LockServer, 5),

        SLOT(IGpiEnumerator, FindGpi, 10),
        SLOT(IGpiEnumerator, CreateGpi, 11),
        SLOT(IGpiEnumerator, SetTypeMask, 15),
        SLOT(IGpiEnumerator, NextGpi, 16),
        SLOT(IVelInputGPI, GetCounts, 4),
        SLOT(IVelInputGPI, GetEventNames, 5),
        SLOT(IGpiInputBoolExt, GetProperLEDGPIName, 4),
        SLOT(IGpiInputHandle, GetValue, 4),
        SLOT(IGpiInputHandle, GetEventName, 5),
        SLOT(IGpiInputHandle, GetRange, 6),
        SLOT(IGpiInputWheel, GetCounts, 4),
        SLOT(IGpiInputWheel, GetEventName, 5),
        SLOT(IGpiSensor, GetValue, 4),
        SLOT(IGpiSensor, GetEventName, 5),
        SLOT(IGpiSensor, GetRange, 6),
        SLOT(IVelOutputGPI, GetState, 4),
        SLOT(IVelOutputGPI, SetState, 5),
        SLOT(IVelOutputGPI, Pulse, 6),
        SLOT(IGpiOutputHandle, GetValue, 4),
        SLOT(IGpiOutputHandle, SetValue, 5),
        SLOT(IGpiOutputHandle, GetRange, 6),
        SLOT(IGpiOutputText, GetSize, 4),
        SLOT(IGpiOutputText, WriteText, 5),
    };
    // EXPECT rather than ASSERT, so that one run lists every displaced method; a single insertion
    // usually shifts several.
    for (const Slot &slot : slots)
        EXPECT_EQ(slot.position, slot.expected) << slot.method;
}

// Writes an identifier in the registry's form, with capital digits as in the expected strings.
std::string text(const GUID &id)
{
    // The text has 32 digits, 4 hyphens and 2 braces, 38 characters; with the terminating NUL it
    // needs 39 of the 40 bytes.
    char buffer[40];
    // Data1 is cast because its type is a long on Windows and %X expects an unsigned int. The
    // first two bytes of Data4 form a group of their own, and the other six follow without a
    // hyphen.
    std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1],
                  id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return buffer;
}

TEST(Interfaces, IdentifiersAreTheServers)
{
    // Each row refers to the constant itself, so what is compared is the object that callers pass
    // to the server.
    const struct
    {
        const char *name;
        const GUID &id;
        const char *expected;
    } ids[] = {
        {"CLSID_GpiEnumerator", CLSID_GpiEnumerator, "{01C24032-4ABD-4750-9507-C248814E6759}"},
        {"IID_IGpiEnumerator", IID_IGpiEnumerator, "{5CC3B27E-DD26-4288-AC94-AF3A89CA4114}"},
        {"IID_IVelInputGPI", IID_IVelInputGPI, "{B6449BA0-617B-4249-873B-978B5678DEFE}"},
        {"IID_IGpiInputBoolExt", IID_IGpiInputBoolExt, "{697BA6D9-9ACF-427F-9946-74632A9C5C86}"},
        {"IID_IGpiInputHandle", IID_IGpiInputHandle, "{86362142-E4D6-4893-A755-8574FAE4AEB4}"},
        {"IID_IGpiInputWheel", IID_IGpiInputWheel, "{D6C345FE-B0E2-4567-B306-14F68F7C647D}"},
        {"IID_IGpiSensor", IID_IGpiSensor, "{A4810DEA-8017-4684-AF25-5C9D290645CC}"},
        {"IID_IVelOutputGPI", IID_IVelOutputGPI, "{C84A2D21-7BD9-4DDF-88EC-308294412DEA}"},
        {"IID_IGpiOutputHandle", IID_IGpiOutputHandle, "{DA071554-5E87-435A-AB33-F2F5674F855E}"},
        {"IID_IGpiOutputText", IID_IGpiOutputText, "{006C55DB-C381-40EF-B7F6-DFD6F58A42AC}"},
        // The system's, on Windows.
        {"IID_IUnknown", IID_IUnknown, "{00000000-0000-0000-C000-000000000046}"},
        {"IID_IClassFactory", IID_IClassFactory, "{00000001-0000-0000-C000-000000000046}"},
    };
    // text() returns a std::string, so this compares characters and a mismatch prints both
    // identifiers in readable form.
    for (const auto &id : ids)
        EXPECT_EQ(text(id.id), id.expected) << id.name;
}

} // namespace
