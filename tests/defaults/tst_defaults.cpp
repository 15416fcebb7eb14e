// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The plug-in's fallback COM objects, against the system's IUnknown where
// there is one.
#include "defaults/gpidefaultinput.h"
#include "defaults/gpidefaultoutput.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <thread>
#include <vector>

namespace {

// Makes the next nothrow allocations fail, to reach the out-of-memory path.
bool g_failNothrowNew = false;

} // namespace

// Replaces the nothrow new of the whole program. A null result makes a new (std::nothrow)
// expression yield null without running the constructor; the flag does not touch plain new.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    if (g_failNothrowNew)
        return nullptr;
    // The function is noexcept, so a std::bad_alloc that left it would end the program.
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using CreateFunction = HRESULT (*)(IUnknown *, void **);

struct DefaultClass
{
    const char *name;
    CreateFunction create;
    const IID *own;
    const IID *other;
};

// Each row pairs a class with its own interface and, as a foreign one, the interface of the other
// class. Tests that need just one object take row 1, the output.
const DefaultClass kClasses[] = {
    {"input", &CGPIDefaultInput::Create, &IID_IVelInputGPI, &IID_IVelOutputGPI},
    {"output", &CGPIDefaultOuptut::Create, &IID_IVelOutputGPI, &IID_IVelInputGPI},
};

// Any pointer a failed call must leave alone.
void *const kSentinel = reinterpret_cast<void *>(0x5a5a5a5a);

// The object's interface with the creation's one reference.
IUnknown *create(const DefaultClass &c)
{
    void *out = nullptr;
    EXPECT_EQ(c.create(nullptr, &out), S_OK) << c.name;
    EXPECT_NE(out, nullptr) << c.name;
    // The untyped pointer can be read as IUnknown because the table of a COM interface begins with
    // QueryInterface, AddRef and Release.
    return static_cast<IUnknown *>(out);
}

// The count after an AddRef, leaving it as it was.
ULONG references(IUnknown *unknown)
{
    // With one reference held, AddRef returns 2, Release brings the count back to 1 and the result
    // is 1. The caller must hold a reference, or this Release would be the last, and no other
    // thread may be counting meanwhile.
    const ULONG count = unknown->AddRef();
    unknown->Release();
    return count - 1;
}

// The identity is an INonDelegatingUnknown reached through COM's binary
// contract, which the sanitizer's dynamic-type check does not model.
GPI_COM_BINARY_CALL HRESULT queryThrough(IUnknown *unknown, REFIID iid, void **out)
{
    return unknown->QueryInterface(iid, out);
}

GPI_COM_BINARY_CALL ULONG releaseThrough(IUnknown *unknown)
{
    return unknown->Release();
}

TEST(DefaultObjects, CreationRefusesAggregationAndLeavesOutAlone)
{
    // Anything with an IUnknown would do as the outer object. The refused calls must not keep a
    // reference to it, which the counts after the loop show.
    IUnknown *outer = create(kClasses[1]);
    for (const DefaultClass &c : kClasses) {
        void *out = kSentinel;
        EXPECT_EQ(c.create(outer, &out), CLASS_E_NOAGGREGATION) << c.name;
        EXPECT_EQ(out, kSentinel) << c.name;
    }
    EXPECT_EQ(references(outer), 1u);
    EXPECT_EQ(outer->Release(), 0u);
}

TEST(DefaultObjects, CreationOutOfMemoryReturnsErrorAndLeavesOutAlone)
{
    for (const DefaultClass &c : kClasses) {
        void *out = kSentinel;
        // The flag is up for this one call and lowered before the checks, so that no other
        // allocation fails. The expected error depends on Create using new (std::nothrow), the
        // form that the flag affects.
        g_failNothrowNew = true;
        const HRESULT hr = c.create(nullptr, &out);
        g_failNothrowNew = false;
        EXPECT_EQ(hr, E_OUTOFMEMORY) << c.name;
        EXPECT_EQ(out, kSentinel) << c.name;
    }
}

TEST(DefaultObjects, CallerHoldsTheOnlyReference)
{
    for (const DefaultClass &c : kClasses) {
        IUnknown *object = create(c);
        EXPECT_EQ(object->AddRef(), 2u) << c.name;
        EXPECT_EQ(object->Release(), 1u) << c.name;
        EXPECT_EQ(object->Release(), 0u) << c.name;
    }
}

TEST(DefaultObjects, IdentityIsNotTheInterfaceAndLeadsBackToIt)
{
    for (const DefaultClass &c : kClasses) {
        IUnknown *object = create(c);
        // Creation gives a count of 1, and the three queries raise it to 2, 3 and 4, whichever
        // pointer they go through. The four releases then return 3, 2, 1 and 0, so identity and
        // interface share one count.
        void *identity = nullptr;
        ASSERT_EQ(object->QueryInterface(IID_IUnknown, &identity), S_OK) << c.name;
        EXPECT_NE(identity, static_cast<void *>(object)) << c.name;
        EXPECT_EQ(references(object), 2u) << c.name;

        auto *unknown = static_cast<IUnknown *>(identity);
        void *again = nullptr;
        EXPECT_EQ(queryThrough(unknown, IID_IUnknown, &again), S_OK) << c.name;
        EXPECT_EQ(again, identity) << c.name;
        void *back = nullptr;
        EXPECT_EQ(queryThrough(unknown, *c.own, &back), S_OK) << c.name;
        EXPECT_EQ(back, static_cast<void *>(object)) << c.name;
        EXPECT_EQ(references(object), 4u) << c.name;

        EXPECT_EQ(releaseThrough(unknown), 3u) << c.name;
        EXPECT_EQ(releaseThrough(unknown), 2u) << c.name;
        EXPECT_EQ(object->Release(), 1u) << c.name;
        EXPECT_EQ(object->Release(), 0u) << c.name;
    }
}

TEST(DefaultObjects, ForeignInterfaceIsRefusedWithNullOut)
{
    for (const DefaultClass &c : kClasses) {
        IUnknown *object = create(c);
        for (const IID *iid :
             {c.other, &IID_IClassFactory, &IID_IGpiEnumerator, &IID_IGpiInputBoolExt}) {
            // Set anew for each interface, since a refused query must overwrite it with null,
            // whereas a refused creation leaves it alone.
            void *out = kSentinel;
            EXPECT_EQ(object->QueryInterface(*iid, &out), E_NOINTERFACE) << c.name;
            EXPECT_EQ(out, nullptr) << c.name;
        }
        EXPECT_EQ(references(object), 1u) << c.name;
        object->Release();
    }
}

TEST(DefaultObjects, NullOutPointerIsRefused)
{
    for (const DefaultClass &c : kClasses) {
        IUnknown *object = create(c);
        // The foreign interface is in the list to show that the null pointer takes precedence: the
        // answer is E_POINTER, not E_NOINTERFACE.
        for (const IID *iid : {c.own, &IID_IUnknown, c.other})
            EXPECT_EQ(object->QueryInterface(*iid, nullptr), E_POINTER) << c.name;
        EXPECT_EQ(references(object), 1u) << c.name;
        object->Release();
    }
}

// Two threads adding and dropping references must not lose an update: a lost
// decrement leaks the object, a lost increment frees it under a holder.
TEST(DefaultObjects, ReferenceCountingIsAtomic)
{
    IUnknown *object = create(kClasses[1]);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // The creation's reference is held throughout, so the count moves between 1 and 3 and no
        // Release in a thread can be the last.
        threads.emplace_back([object] {
            for (int i = 0; i < 100000; ++i) {
                object->AddRef();
                object->Release();
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(references(object), 1u);
    EXPECT_EQ(object->Release(), 0u);
}

class DefaultOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        void *out = nullptr;
        ASSERT_EQ(CGPIDefaultOuptut::Create(nullptr, &out), S_OK);
        m_output = static_cast<IVelOutputGPI *>(out);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT in SetUp, when there is no object to release.
        // The expected 0 obliges a test to give back the references it takes.
        if (m_output) {
            EXPECT_EQ(m_output->Release(), 0u);
        }
    }

    int state()
    {
        // A start value that no test writes, so a GetState that returned S_OK without storing
        // anything would be noticed.
        int value = INT_MIN + 1;
        EXPECT_EQ(m_output->GetState(&value), S_OK);
        return value;
    }

    IVelOutputGPI *m_output = nullptr;
};

TEST_F(DefaultOutput, KeepsEveryValueWrittenStartingAtZero)
{
    EXPECT_EQ(state(), 0);
    // Both ends of int show that nothing is clamped, and the closing 0 that zero can replace
    // another value.
    for (int value : {-5, 7, INT_MIN, INT_MAX, 0}) {
        EXPECT_EQ(m_output->SetState(value), S_OK);
        EXPECT_EQ(state(), value);
    }
}

TEST_F(DefaultOutput, DoesNotPulse)
{
    // Differs from the initial 0, so that a pulse which reset the state would show.
    m_output->SetState(7);
    EXPECT_EQ(m_output->Pulse(100), E_NOTIMPL);
    EXPECT_EQ(state(), 7);
}

TEST_F(DefaultOutput, NullStatePointerIsRefused)
{
    EXPECT_EQ(m_output->GetState(nullptr), E_POINTER);
}

class DefaultInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        void *out = nullptr;
        ASSERT_EQ(CGPIDefaultInput::Create(nullptr, &out), S_OK);
        m_input = static_cast<IVelInputGPI *>(out);
    }
    void TearDown() override
    {
        if (m_input) {
            EXPECT_EQ(m_input->Release(), 0u);
        }
    }

    IVelInputGPI *m_input = nullptr;
};

TEST_F(DefaultInput, CountsAndStateReadZeroEveryTime)
{
    for (int round = 0; round < 2; ++round) {
        int counts[3] = {11, 22, 33};
        EXPECT_EQ(m_input->GetCounts(&counts[0], &counts[1], &counts[2]), S_OK);
        EXPECT_EQ(counts[0], 0);
        EXPECT_EQ(counts[1], 0);
        EXPECT_EQ(counts[2], 0);
    }
}

TEST_F(DefaultInput, AnyNullCountPointerWritesNothing)
{
    // Each pointer is null in turn. The other two counts keep their fillers only if all three
    // pointers are checked before the first write.
    for (int missing = 0; missing < 3; ++missing) {
        int counts[3] = {11, 22, 33};
        int *slots[3] = {&counts[0], &counts[1], &counts[2]};
        slots[missing] = nullptr;
        EXPECT_EQ(m_input->GetCounts(slots[0], slots[1], slots[2]), E_POINTER) << missing;
        EXPECT_EQ(counts[0], 11) << missing;
        EXPECT_EQ(counts[1], 22) << missing;
        EXPECT_EQ(counts[2], 33) << missing;
    }
}

TEST_F(DefaultInput, NamesNoEventsAndWritesNoName)
{
    // Never dereferenced as strings: nothing may be written to them.
    const BSTR kFirst = reinterpret_cast<BSTR>(kSentinel);
    // Differs from kFirst, so that swapped values would be noticed too.
    const BSTR kSecond = kFirst + 2;
    struct Case
    {
        bool first;
        bool second;
        HRESULT expected;
    };
    // One valid pointer is enough here, unlike GetCounts, which refuses when any is null.
    for (const Case &c : {Case{true, true, S_OK}, Case{true, false, S_OK}, Case{false, true, S_OK},
                          Case{false, false, E_POINTER}}) {
        BSTR first = kFirst;
        BSTR second = kSecond;
        EXPECT_EQ(m_input->GetEventNames(c.first ? &first : nullptr, c.second ? &second : nullptr),
                  c.expected)
            << c.first << c.second;
        EXPECT_EQ(first, kFirst);
        EXPECT_EQ(second, kSecond);
    }

    BSTR first = nullptr;
    BSTR second = nullptr;
    EXPECT_EQ(m_input->GetEventNames(&first, &second), S_OK);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
}

// A destructor that takes and drops a reference must not destroy the object a
// second time.
struct Destruction
{
    int times = 0;
    ULONG addRef = 0;
    ULONG release = 0;
};

class ReentrantObject : public CUnknown
{
public:
    explicit ReentrantObject(Destruction &record) : CUnknown(nullptr), m_record(record) {}
    ~ReentrantObject() override
    {
        // The test expects 2 and 1 here, so the count must stand at 1 while the destructor runs.
        // Were it 0, this pair would return 1 and 0, and the release would delete the object
        // again.
        m_record.addRef = NonDelegatingAddRef();
        m_record.release = NonDelegatingRelease();
        ++m_record.times;
    }

private:
    Destruction &m_record;
};

TEST(Unknown, FinalReleaseDestroysOnceEvenIfTheDestructorTakesAReference)
{
    Destruction record;
    auto *object = new ReentrantObject(record);
    // A directly constructed object starts at 0, so the first AddRef gives 1; objects from Create
    // already hold that reference.
    EXPECT_EQ(object->NonDelegatingAddRef(), 1u);
    EXPECT_EQ(object->NonDelegatingAddRef(), 2u);
    EXPECT_EQ(object->NonDelegatingRelease(), 1u);
    EXPECT_EQ(record.times, 0);
    // The object is gone after this call, so the checks below read the record, which lives outside
    // it.
    EXPECT_EQ(object->NonDelegatingRelease(), 0u);
    EXPECT_EQ(record.times, 1);
    EXPECT_EQ(record.addRef, 2u);
    EXPECT_EQ(record.release, 1u);
}

} // namespace
