// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// COM activation, stated as Windows behaves.
#include "platform/comobject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Made-up classes that no registry holds.
const CLSID CLSID_PlatformTestObject = {
    0x3f0c5e21, 0x7a4b, 0x4d1e, {0x9b, 0x52, 0x1c, 0x6e, 0x0a, 0x33, 0x8d, 0x71}};
// No test registers this class. Its value also serves as an interface id that TestObject does not
// implement.
const CLSID CLSID_PlatformTestNobody = {
    0x3f0c5e22, 0x7a4b, 0x4d1e, {0x9b, 0x52, 0x1c, 0x6e, 0x0a, 0x33, 0x8d, 0x72}};

// TestObjects now alive. Each test must bring it back to 0, because the next one compares it with
// absolute values.
std::atomic<int> g_liveObjects{0};

// Adds only the live count to what ComObject supplies, so a leaked or doubly released reference
// shows up in g_liveObjects.
class TestObject final : public ComObject<ComInterface<IUnknown, IID_IUnknown>>
{
public:
    TestObject() { ++g_liveObjects; }
    ~TestObject() override { --g_liveObjects; }
};

// Lives on the test's stack; its count shows every reference COM took was given back.
class TestFactory final : public ComClassFactory
{
    // Receives no outer object, so a request for aggregation has to be refused before it gets
    // here.
    HRESULT create(REFIID riid, void **ppv) override { return comCreate<TestObject>(riid, ppv); }
};

// Initialises COM on the test's thread and ends it afterwards. Requiring S_OK rather than S_FALSE
// also catches an earlier test that left the thread initialised.
class Com : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK) << "first on the thread";
    }
    void TearDown() override { CoUninitialize(); }
};

// Two successful calls bring the count to 2, S_FALSE included, while the refused change of model
// adds nothing. Two uninitialisations therefore reach 0, and the thread may then choose the other
// model.
TEST(ComInit, CountedPerThread)
{
    // A fresh thread, so that nothing else has initialised it.
    std::thread([] {
        EXPECT_EQ(CoInitialize(nullptr), S_OK) << "first on the thread";
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE) << "already initialised";
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE)
            << "the thread's model cannot change while it is set";
        CoUninitialize();
        CoUninitialize();
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK)
            << "balanced uninitialisation ends it; another model is then accepted";
        CoUninitialize();
    }).join();
}

// Runs on a thread that never initialises COM. The factory is real, so the refusals cannot be put
// down to a bad argument.
TEST(ComInit, NothingIsCreatedBeforeInitialisation)
{
    TestFactory factory;
    std::thread([&factory] {
        // Starts out non-null, so that the check for null proves the call cleared it. It is set
        // again before the second call for the same reason.
        void *object = &factory;
        EXPECT_EQ(CoCreateInstance(CLSID_PlatformTestObject, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IUnknown, &object),
                  CO_E_NOTINITIALIZED)
            << "CoCreateInstance";
        EXPECT_EQ(object, nullptr) << "the out-parameter is cleared";
        object = &factory;
        EXPECT_EQ(CoGetClassObject(CLSID_PlatformTestObject, CLSCTX_INPROC_SERVER, nullptr,
                                   IID_IClassFactory, &object),
                  CO_E_NOTINITIALIZED)
            << "CoGetClassObject";
        EXPECT_EQ(object, nullptr) << "the out-parameter is cleared";
        DWORD cookie = 0;
        EXPECT_EQ(CoRegisterClassObject(CLSID_PlatformTestObject, &factory, CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie),
                  CO_E_NOTINITIALIZED)
            << "CoRegisterClassObject";
    }).join();
    // The count starts at 1 for the factory itself, so 1 means the refused registration took no
    // reference. It is read after the join, when the other thread is done with the factory.
    EXPECT_EQ(factory.references(), 1) << "no reference kept";
}

// Follows one registration from start to end: create through it, fetch the factory itself, revoke,
// then find the class gone.
TEST_F(Com, RegisteredClassIsCreated)
{
    // Registration holds a pointer to this stack object, so it must be revoked before the test
    // returns.
    TestFactory factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_PlatformTestObject, &factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK)
        << "registered";
    EXPECT_NE(cookie, 0u) << "a cookie to revoke it with";

    IUnknown *object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_PlatformTestObject, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IUnknown, reinterpret_cast<void **>(&object)),
              S_OK)
        << "created";
    ASSERT_NE(object, nullptr) << "an object is handed out";
    EXPECT_EQ(g_liveObjects, 1) << "made by the registered factory";
    // Release returns the count that remains, so 0 shows that neither COM nor the factory kept a
    // reference to the new object.
    EXPECT_EQ(object->Release(), 0u) << "the caller holds the only reference";
    EXPECT_EQ(g_liveObjects, 0) << "destroyed with its last reference";

    IClassFactory *classObject = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_PlatformTestObject, CLSCTX_INPROC_SERVER, nullptr,
                               IID_IClassFactory, reinterpret_cast<void **>(&classObject)),
              S_OK)
        << "CoGetClassObject";
    EXPECT_EQ(classObject, static_cast<IClassFactory *>(&factory)) << "the registered object";
    // Gives back the reference CoGetClassObject handed out. Without this the factory's count would
    // still be 2 after the revocation below.
    classObject->Release();

    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK) << "revoked";
    EXPECT_EQ(factory.references(), 1) << "revoking gives back the registration's reference";
    EXPECT_EQ(CoCreateInstance(CLSID_PlatformTestObject, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IUnknown, reinterpret_cast<void **>(&object)),
              REGDB_E_CLASSNOTREG)
        << "gone once revoked";
    // A cookie is good for one revocation, and a second must not release the factory again.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG) << "revoked twice";
}

// COM must pass on the factory's own error codes rather than replace them, and a failed creation
// must leave neither an object nor a reference behind.
TEST_F(Com, FactoryResultsReachTheCaller)
{
    TestFactory factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_PlatformTestObject, &factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK)
        << "registered";
    // Made on the heap because it destroys itself with its last reference, which the Release below
    // gives up.
    TestObject *outer = new TestObject;
    void *object = &factory;
    // Aggregation may ask only for IID_IUnknown, so asking for it here leaves the outer object as
    // the sole ground for refusal.
    EXPECT_EQ(CoCreateInstance(CLSID_PlatformTestObject, outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               &object),
              CLASS_E_NOAGGREGATION)
        << "the factory refuses aggregation";
    EXPECT_EQ(object, nullptr) << "the out-parameter is cleared";
    outer->Release();
    // CLSID and IID are the same GUID type, so a class id can stand in for an interface nobody
    // implements.
    const IID unknownInterface = CLSID_PlatformTestNobody;
    EXPECT_EQ(CoCreateInstance(CLSID_PlatformTestObject, nullptr, CLSCTX_INPROC_SERVER,
                               unknownInterface, &object),
              E_NOINTERFACE)
        << "the object's QueryInterface refuses";
    // Covers both failures: the outer object is already released, and any object made before the
    // interface was refused must be destroyed too.
    EXPECT_EQ(g_liveObjects, 0) << "nothing leaked by the failed creations";
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK) << "revoked";
    EXPECT_EQ(factory.references(), 1) << "no reference kept";
}

TEST_F(Com, UnknownClassIsNotRegistered)
{
    // Merely a non-null marker that is never dereferenced; it shows that the failed call cleared
    // the variable.
    void *object = reinterpret_cast<void *>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_PlatformTestNobody, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG)
        << "a class nobody registered";
    EXPECT_EQ(object, nullptr) << "the out-parameter is cleared";
}

// The missing out-parameter gets a different code from each function: E_POINTER from
// CoCreateInstance, E_INVALIDARG from CoGetClassObject.
TEST_F(Com, RefusedArguments)
{
    TestFactory factory;
    EXPECT_EQ(CoCreateInstance(CLSID_PlatformTestObject, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IUnknown, nullptr),
              E_POINTER)
        << "CoCreateInstance without an out-parameter";
    EXPECT_EQ(CoGetClassObject(CLSID_PlatformTestObject, CLSCTX_INPROC_SERVER, nullptr,
                               IID_IClassFactory, nullptr),
              E_INVALIDARG)
        << "CoGetClassObject without an out-parameter";
    DWORD cookie = 0;
    EXPECT_EQ(CoRegisterClassObject(CLSID_PlatformTestObject, nullptr, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              E_INVALIDARG)
        << "registering no object";
    // Without a cookie the caller could never revoke the registration, so the call must fail
    // before it keeps a reference to the factory.
    EXPECT_EQ(CoRegisterClassObject(CLSID_PlatformTestObject, &factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, nullptr),
              E_INVALIDARG)
        << "registering without a cookie";
    EXPECT_EQ(factory.references(), 1) << "no reference kept";
}

} // namespace
