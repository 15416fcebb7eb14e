// Classes found in the in-process server libraries that GPI_INPROC_SERVERS lists.
#include "testserver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const CLSID CLSID_NotServed = {
    0x5d2a9c12, 0x43e1, 0x4b7f, {0x8a, 0x06, 0x2e, 0x91, 0x4c, 0x3d, 0x70, 0x01}};

// A local class that stands in for the server's one.
class LocalObject final : public ITestServerObject
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **ppv) override
    {
        *ppv = static_cast<ITestServerObject *>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    LONG STDMETHODCALLTYPE Value() override { return 7; }
    LONG STDMETHODCALLTYPE LiveObjects() override { return 0; }
};

class LocalFactory final : public IClassFactory
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **ppv) override
    {
        *ppv = static_cast<IClassFactory *>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *, REFIID riid, void **ppv) override
    {
        return m_object.QueryInterface(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
    ULONG m_refs = 1;

private:
    LocalObject m_object;
};

class InprocServers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setServers(GPI_TEST_SERVER);
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK) << "first on the thread";
    }
    void TearDown() override
    {
        CoUninitialize();
        unsetenv("GPI_INPROC_SERVERS");
    }
    static void setServers(const std::string &list)
    {
        setenv("GPI_INPROC_SERVERS", list.c_str(), 1);
    }
    static HRESULT create(REFCLSID clsid, ITestServerObject **object,
                          DWORD context = CLSCTX_INPROC_SERVER)
    {
        return CoCreateInstance(clsid, nullptr, context, IID_ITestServerObject,
                                reinterpret_cast<void **>(object));
    }
};

TEST_F(InprocServers, ServerClassIsCreated)
{
    ITestServerObject *object = nullptr;
    ASSERT_EQ(create(CLSID_TestServerObject, &object), S_OK) << "found in the listed server";
    ASSERT_NE(object, nullptr) << "an object is handed out";
    EXPECT_EQ(object->Value(), kTestServerValue) << "the server's object";
    EXPECT_EQ(object->LiveObjects(), 1) << "one object made";
    ITestServerObject *second = nullptr;
    ASSERT_EQ(create(CLSID_TestServerObject, &second), S_OK) << "a loaded server serves again";
    EXPECT_EQ(second->LiveObjects(), 2) << "two objects made";
    second->Release();
    EXPECT_EQ(object->Release(), 0u) << "the caller holds the only reference";
}

TEST_F(InprocServers, EntriesThatAreNoServerAreSkipped)
{
    const std::string server = GPI_TEST_SERVER;
    setServers("/nonexistent/libnothing.so::" GPI_TEST_NOT_A_SERVER ":" + server);
    ITestServerObject *object = nullptr;
    ASSERT_EQ(create(CLSID_TestServerObject, &object), S_OK)
        << "missing library, empty entry and library without DllGetClassObject passed over";
    object->Release();
}

TEST_F(InprocServers, RelativePathsAreNotLoaded)
{
    const std::string server = GPI_TEST_SERVER;
    const std::string dir = server.substr(0, server.rfind('/'));
    const std::string file = server.substr(server.rfind('/') + 1);
    char *previous = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.c_str()), 0) << "into the server's directory";
    setServers("./" + file);
    ITestServerObject *object = nullptr;
    EXPECT_EQ(create(CLSID_TestServerObject, &object), REGDB_E_CLASSNOTREG)
        << "a relative path would load whatever the working directory holds";
    EXPECT_EQ(chdir(previous), 0) << "back";
    free(previous);
}

TEST_F(InprocServers, ClassesTheServerDoesNotServe)
{
    ITestServerObject *object = reinterpret_cast<ITestServerObject *>(1);
    EXPECT_EQ(create(CLSID_NotServed, &object), REGDB_E_CLASSNOTREG) << "server says not available";
    EXPECT_EQ(object, nullptr) << "the out-parameter is cleared";
    EXPECT_EQ(create(CLSID_TestServerObject, &object, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG)
        << "an in-process server is not asked for an out-of-process class";
    IUnknown *unknown = nullptr;
    const IID IID_Other = CLSID_NotServed;
    EXPECT_EQ(CoCreateInstance(CLSID_TestServerObject, nullptr, CLSCTX_INPROC_SERVER, IID_Other,
                               reinterpret_cast<void **>(&unknown)),
              E_NOINTERFACE)
        << "the server's own failure reaches the caller";
}

TEST_F(InprocServers, RegisteredClassComesFirst)
{
    LocalFactory factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestServerObject, &factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK)
        << "registered";
    ITestServerObject *object = nullptr;
    ASSERT_EQ(create(CLSID_TestServerObject, &object), S_OK) << "created";
    EXPECT_EQ(object->Value(), 7) << "the class registered in this process";
    object->Release();
    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK) << "revoked";
    EXPECT_EQ(factory.m_refs, 1u) << "no reference kept";
    ASSERT_EQ(create(CLSID_TestServerObject, &object), S_OK) << "created";
    EXPECT_EQ(object->Value(), kTestServerValue) << "the server again once revoked";
    object->Release();
}

} // namespace
