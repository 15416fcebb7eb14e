// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Classes found in the in-process server libraries that GPI_INPROC_SERVERS lists.
#include "testserver.h"

#include "platform/comobject.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

namespace {

// Creates COM classes while GPI_INPROC_SERVERS names different shared libraries, and checks which
// entries serve, which are passed over and what stderr says about them. The fixture lists the test
// server and initialises COM before each test and undoes both afterwards; a test that needs
// another list replaces it before its next lookup. A local factory competes with the server's
// class, and a scratch directory supplies files, links and directories whose modes and owners
// decide whether an entry is accepted. CLSID_NotServed is an id the server has to turn down, and
// serves as an unknown interface id as well.
const CLSID CLSID_NotServed = {
    0x5d2a9c12, 0x43e1, 0x4b7f, {0x8a, 0x06, 0x2e, 0x91, 0x4c, 0x3d, 0x70, 0x01}};

// A local class that stands in for the server's one.
class LocalObject final
    : public ComResidentObject<ComInterface<ITestServerObject, IID_ITestServerObject>>
{
public:
    // Has to differ from kTestServerValue, since the value is how a test tells this object from
    // the server's.
    LONG STDMETHODCALLTYPE Value() override { return 7; }
    LONG STDMETHODCALLTYPE LiveObjects() override { return 0; }
};

// Hands out the one object it holds by value and makes no new ones, so the factory has to outlive
// both its registration and the pointers it gave to callers.
class LocalFactory final : public ComResidentObject<ComInterface<IClassFactory, IID_IClassFactory>>
{
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *, REFIID riid, void **ppv) override
    {
        // QueryInterface does the whole job: it checks the interface, fills the out-parameter and
        // adds the caller's reference.
        return m_object.QueryInterface(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    LocalObject m_object;
};

class InprocServers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setServers(GPI_TEST_SERVER);
        // S_FALSE here would mean that COM was already initialised on this thread, left over from
        // something earlier.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK) << "first on the thread";
    }
    void TearDown() override
    {
        // Balances SetUp(); without it the next test on this thread would get S_FALSE from
        // CoInitializeEx.
        CoUninitialize();
        unsetenv("GPI_INPROC_SERVERS");
    }
    // Takes a colon-separated list. Tests also call this between lookups and count on the next
    // lookup using the new list.
    static void setServers(const std::string &list)
    {
        // The 1 makes setenv overwrite, without which the list from SetUp() would stay in force.
        setenv("GPI_INPROC_SERVERS", list.c_str(), 1);
    }
    // Returns the result unchecked, so that tests can compare failures as well as successes.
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
    // Release returns the count that is left, so zero shows that neither the lookup nor the class
    // factory kept a reference to the object.
    EXPECT_EQ(object->Release(), 0u) << "the caller holds the only reference";
}

TEST_F(InprocServers, EntriesThatAreNoServerAreSkipped)
{
    const std::string server = GPI_TEST_SERVER;
    // The list has four entries: a path that does not exist, the empty one between the two colons,
    // a library without the entry point, and the server. The usable one comes last, so the lookup
    // has to get past the others to succeed.
    setServers("/nonexistent/libnothing.so::" GPI_TEST_NOT_A_SERVER ":" + server);
    ITestServerObject *object = nullptr;
    ASSERT_EQ(create(CLSID_TestServerObject, &object), S_OK)
        << "missing library, empty entry and library without DllGetClassObject passed over";
    object->Release();
}

TEST_F(InprocServers, RelativePathsAreNotLoaded)
{
    const std::string server = GPI_TEST_SERVER;
    // Split at the last slash: "/a/b/lib.so" gives "/a/b" here and "lib.so" as the file.
    const std::string dir = server.substr(0, server.rfind('/'));
    const std::string file = server.substr(server.rfind('/') + 1);
    // With a null buffer getcwd allocates the string, which is why it is freed at the end.
    char *previous = getcwd(nullptr, 0);
    // From inside this directory the relative path does name a real library, so the refusal comes
    // from the path being relative and not from a missing file. The working directory belongs to
    // the whole process and has to be put back.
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
    // A non-null start value makes the clearing visible; the pointer is not dereferenced.
    ITestServerObject *object = reinterpret_cast<ITestServerObject *>(1);
    EXPECT_EQ(create(CLSID_NotServed, &object), REGDB_E_CLASSNOTREG) << "server says not available";
    EXPECT_EQ(object, nullptr) << "the out-parameter is cleared";
    EXPECT_EQ(create(CLSID_TestServerObject, &object, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG)
        << "an in-process server is not asked for an out-of-process class";
    IUnknown *unknown = nullptr;
    // Class and interface ids are the same GUID type, so the unknown class id can stand as an
    // interface the object does not have.
    const IID IID_Other = CLSID_NotServed;
    // The class itself is found here, so the answer has to be E_NOINTERFACE and not
    // REGDB_E_CLASSNOTREG.
    EXPECT_EQ(CoCreateInstance(CLSID_TestServerObject, nullptr, CLSCTX_INPROC_SERVER, IID_Other,
                               reinterpret_cast<void **>(&unknown)),
              E_NOINTERFACE)
        << "the server's own failure reaches the caller";
}

TEST_F(InprocServers, RegisteredClassComesFirst)
{
    // Lives on the stack, so the registration has to be revoked before the test returns.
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
    // A higher count would mean that something still points at the factory when it goes out of
    // scope.
    EXPECT_EQ(factory.references(), 1) << "no reference kept";
    ASSERT_EQ(create(CLSID_TestServerObject, &object), S_OK) << "created";
    EXPECT_EQ(object->Value(), kTestServerValue) << "the server again once revoked";
    object->Release();
}

TEST_F(InprocServers, AnswersWithoutAnObjectAreRefused)
{
    // Starts non-null so that a pointer left untouched shows up in the check below.
    IClassFactory *factory = reinterpret_cast<IClassFactory *>(1);
    EXPECT_EQ(CoGetClassObject(CLSID_TestNullFactory, CLSCTX_INPROC_SERVER, nullptr,
                               IID_IClassFactory, reinterpret_cast<void **>(&factory)),
              E_UNEXPECTED)
        << "success without a class factory is a failure";
    EXPECT_EQ(factory, nullptr) << "nothing handed out";
    ITestServerObject *object = reinterpret_cast<ITestServerObject *>(1);
    // The same answer seen through CoCreateInstance, which needs a class factory before it can
    // make an object.
    EXPECT_EQ(create(CLSID_TestNullFactory, &object), E_UNEXPECTED) << "nothing to create with";
    EXPECT_EQ(object, nullptr) << "nothing handed out";
    object = reinterpret_cast<ITestServerObject *>(1);
    EXPECT_EQ(create(CLSID_TestFailureWithPointer, &object), E_FAIL)
        << "the server's failure reaches the caller";
    EXPECT_EQ(object, nullptr) << "the pointer handed back with the failure is not passed on";
}

// Each entry that cannot be used is named once on stderr with the reason,
// however often it is tried.
TEST_F(InprocServers, UnusableEntriesAreLoggedOnce)
{
    // The process id keeps runs at the same time apart.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gpi-inproc-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string noEntry = (dir / "libnoentry.so").string();
    // The link gives the library a path of its own, so a warning about its real path from another
    // test in this process does not use up the one expected here.
    std::filesystem::create_symlink(GPI_TEST_NOT_A_SERVER, noEntry);
    const std::string writable = (dir / "libwritable.so").string();
    std::filesystem::copy_file(GPI_TEST_SERVER, writable);
    // 0775 includes the group's write bit. It is set explicitly, because the copy starts with the
    // permissions of its source.
    ASSERT_EQ(chmod(writable.c_str(), 0775), 0) << "group-writable copy of the server";
    const std::string missing = (dir / "libmissing.so").string();
    // The four unusable entries stand before the server, so both lookups below have to go past all
    // of them.
    setServers("relative/libserver.so:" + missing + ":" + noEntry + ":" + writable + ":" +
               GPI_TEST_SERVER);

    testing::internal::CaptureStderr();
    // Two lookups fall into one capture; a warning repeated by the second would raise its count to
    // 2.
    for (int i = 0; i < 2; ++i) {
        ITestServerObject *object = nullptr;
        ASSERT_EQ(create(CLSID_TestServerObject, &object), S_OK) << "the usable entry serves";
        object->Release();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(dir);

    // Counts the places where the text occurs, resuming one character after each hit.
    const auto count = [&log](const std::string &text) {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    const std::string prefix = "gpiplatform: warning: GPI_INPROC_SERVERS entry ";
    // Builds the whole line with its newline, so a longer or different reason does not match.
    const auto line = [&prefix](const std::string &entry, const std::string &reason) {
        return prefix + "\"" + entry + "\" not used: " + reason + "\n";
    };
    EXPECT_EQ(count(line("relative/libserver.so", "not an absolute path")), 1u) << log;
    EXPECT_EQ(count(line(missing, "missing")), 1u) << log;
    EXPECT_EQ(count(line(noEntry, "no DllGetClassObject")), 1u) << log;
    EXPECT_EQ(count(line(writable, "writable by group or others, refused")), 1u) << log;
    // The four refused entries account for all the warnings, so a fifth would have to name the
    // server.
    EXPECT_EQ(count(prefix), 4u) << "the usable entry is not named: " << log;
    // RTLD_NOLOAD loads nothing itself and yields a handle only for a library that is already in
    // the process.
    EXPECT_EQ(dlopen(writable.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the writable library was never loaded";
}

// A scratch directory for libraries in places of every kind, made safe
// itself: private to this user, in the temporary directory (sticky).
class LibraryPlaces
{
public:
    LibraryPlaces()
        : m_base(std::filesystem::temp_directory_path() /
                 ("gpi-places-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(m_base);
        // Set explicitly, so that the umask cannot make the base directory a reason for refusal of
        // its own.
        chmod(m_base.c_str(), 0755);
    }
    // Removes the whole tree, so an instance has to live until the last lookup that uses its
    // paths.
    ~LibraryPlaces() { std::filesystem::remove_all(m_base); }

    std::string path(const std::string &name) const { return (m_base / name).string(); }
    // Makes the directory and returns its full path. The chmod is needed because the umask cuts
    // down the mode at creation: under 022 a directory meant to be 0777 would end up 0755. A mode
    // of 01777 adds the sticky bit.
    std::string directory(const std::string &name, mode_t mode) const
    {
        std::filesystem::create_directories(path(name));
        chmod(path(name).c_str(), mode);
        return path(name);
    }
    // A copy of the test server, writable by its owner alone.
    std::string library(const std::string &name) const
    {
        // copy_file fails if the target exists, so a name can be used once per instance.
        std::filesystem::copy_file(GPI_TEST_SERVER, path(name));
        chmod(path(name).c_str(), 0644);
        return path(name);
    }
    // The target is stored as given, and a relative one is resolved from the link's own directory:
    // "../safe/./lib.so" in safe leads back to safe/lib.so.
    std::string link(const std::string &name, const std::string &target) const
    {
        std::filesystem::create_symlink(target, path(name));
        return path(name);
    }

private:
    const std::filesystem::path m_base;
};

// Puts the reason together as the warning words it: for "/t/open" and "is writable by group or
// others" it gives: the directory "/t/open" is writable by group or others, refused.
std::string refusedFor(const std::string &directory, const std::string &problem)
{
    return "the directory \"" + directory + "\" " + problem + ", refused";
}

// An entry that could not be used is tried again at the next lookup, with the
// same checks, so that a library installed later serves.
TEST_F(InprocServers, FailedEntriesAreTriedAgain)
{
    const LibraryPlaces places;
    const std::string later = places.path("liblater.so");
    // Set once: the steps all look up the same entry while the file behind it changes.
    setServers(later);
    // The steps build on each other and have to run in this order. The second "missing" is silent
    // because that reason was already logged, while the new reason in the third step is logged
    // although the entry has been named before.
    const struct
    {
        const char *step;
        mode_t mode; // 0: no file
        HRESULT expected;
        const char *reason; // logged once: empty for none
    } steps[] = {
        {"missing", 0, REGDB_E_CLASSNOTREG, "missing"},
        {"still missing", 0, REGDB_E_CLASSNOTREG, ""},
        {"there, writable by its group", 0664, REGDB_E_CLASSNOTREG,
         "writable by group or others, refused"},
        {"there and safe", 0644, S_OK, ""},
        {"loaded for good", 0644, S_OK, ""},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        if (step.mode) {
            // The file is copied at the first step with a mode; later steps change only its
            // permissions.
            if (!std::filesystem::exists(later))
                std::filesystem::copy_file(GPI_TEST_SERVER, later);
            ASSERT_EQ(chmod(later.c_str(), step.mode), 0);
        }
        testing::internal::CaptureStderr();
        ITestServerObject *object = nullptr;
        EXPECT_EQ(create(CLSID_TestServerObject, &object), step.expected);
        if (object)
            object->Release();
        const std::string log = testing::internal::GetCapturedStderr();
        // An empty reason requires stderr to be wholly empty, not just free of this warning.
        EXPECT_EQ(log, *step.reason ? "gpiplatform: warning: GPI_INPROC_SERVERS entry \"" + later +
                                          "\" not used: " + step.reason + "\n"
                                    : std::string());
    }
}

// Whoever may replace a library, or a link on the way to it, could run code
// here: a directory on the way that others may write without the sticky bit,
// or that belongs to another user, refuses the entry, once, with the reason.
TEST_F(InprocServers, LibrariesOthersCouldReplaceAreRefused)
{
    const LibraryPlaces places;
    const std::string openDirectory = places.directory("open", 0777);
    const std::string groupDirectory = places.directory("group", 0775);
    // The inner directory is fine by itself, so this case fails only if the check climbs beyond
    // the library's immediate parent.
    const std::string openAncestor = places.directory("open2", 0777);
    places.directory("open2/inner", 0755);
    places.directory("sticky", 01777);
    places.directory("safe", 0755);
    const std::string group = "is writable by group or others";
    // Building the rows creates the files, in order, and later links rely on earlier libraries.
    // sticky is writable by all but has the sticky bit, so it passes. safe/down.so lies in a good
    // directory but leads into open, and open/safe/lib.so goes through a link kept in open
    // although the library lies in safe: both are refused because of open.
    const struct
    {
        std::string entry;
        std::string reason; // empty: loaded
    } cases[] = {
        {places.library("open/lib.so"), refusedFor(openDirectory, group)},
        {places.library("group/lib.so"), refusedFor(groupDirectory, group)},
        {places.library("open2/inner/lib.so"), refusedFor(openAncestor, group)},
        {places.library("sticky/lib.so"), ""},
        {places.library("safe/lib.so"), ""},
        {places.link("safe/up.so", "../safe/./lib.so"), ""},
        {places.link("open/link.so", places.path("safe/lib.so")), refusedFor(openDirectory, group)},
        {places.link("safe/down.so", "../open/lib.so"), refusedFor(openDirectory, group)},
        {places.link("open/safe", "../safe"), refusedFor(openDirectory, group)},
        {places.path("open/safe/lib.so"), refusedFor(openDirectory, group)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        setServers(c.entry);
        // The capture spans both lookups, so the exact comparison below also proves that the
        // reason is given once.
        testing::internal::CaptureStderr();
        ITestServerObject *object = nullptr;
        const HRESULT hr = create(CLSID_TestServerObject, &object);
        if (object)
            object->Release();
        EXPECT_EQ(create(CLSID_TestServerObject, &object), hr) << "the same the second time";
        if (object)
            object->Release();
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.reason.empty()) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(log, "");
        } else {
            EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
            EXPECT_EQ(log, "gpiplatform: warning: GPI_INPROC_SERVERS entry \"" + c.entry +
                               "\" not used: " + c.reason + "\n");
        }
    }
    EXPECT_EQ(dlopen(places.path("open/lib.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the refused library was never loaded";
}

// In a sticky directory only the owner of an entry may replace it: one that
// belongs to another user is refused there, and so is anything under a
// directory of another user.
TEST_F(InprocServers, LibrariesOfOtherUsersAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making files of another user takes root";
    // Ownership is a plain number, so no account with this id has to exist; it just has to differ
    // from root, who runs this test.
    const uid_t other = 4242;
    const LibraryPlaces places;
    places.directory("sticky", 01777);
    const std::string theirs = places.library("sticky/theirs.so");
    ASSERT_EQ(chown(theirs.c_str(), other, other), 0);
    // Here the library keeps its owner and only the directory around it changes hands.
    const std::string theirDirectory = places.directory("their", 0755);
    const std::string inTheirs = places.library("their/lib.so");
    ASSERT_EQ(chown(theirDirectory.c_str(), other, other), 0);
    // The library behind the link stays with the current user, so the link's owner is the one
    // thing wrong with this entry.
    const std::string theirLink = places.link("sticky/theirlink.so", places.library("lib.so"));
    // lchown changes the link itself; chown would follow it and change the library instead.
    ASSERT_EQ(lchown(theirLink.c_str(), other, other), 0);
    const struct
    {
        std::string entry;
        std::string reason;
    } cases[] = {
        {theirs, "\"" + theirs + "\" belongs to another user, refused"},
        {inTheirs, "\"" + theirDirectory + "\" belongs to another user, refused"},
        {theirLink, "\"" + theirLink + "\" belongs to another user, refused"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        setServers(c.entry);
        testing::internal::CaptureStderr();
        ITestServerObject *object = nullptr;
        EXPECT_EQ(create(CLSID_TestServerObject, &object), REGDB_E_CLASSNOTREG);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "gpiplatform: warning: GPI_INPROC_SERVERS entry \"" + c.entry +
                      "\" not used: " + c.reason + "\n");
    }
}

// A library may use COM from its own constructor: the library table is not
// locked while a library loads, and the library itself serves nothing yet.
TEST_F(InprocServers, ServerThatUsesComWhileLoading)
{
    // The reentrant library comes first, so the lookup has to load it before it reaches the server
    // that does serve the class.
    setServers(std::string(GPI_TEST_REENTRANT_SERVER) + ":" + GPI_TEST_SERVER);
    // Runs on a thread of its own so that a deadlock can be timed out, and initialises COM there
    // itself. The result travels back through the future.
    std::packaged_task<HRESULT()> task([] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ITestServerObject *object = nullptr;
        const HRESULT hr = create(CLSID_TestServerObject, &object);
        if (object)
            object->Release();
        CoUninitialize();
        return hr;
    });
    std::future<HRESULT> created = task.get_future();
    // Detached, because joining a deadlocked thread would hang the test.
    std::thread(std::move(task)).detach();
    if (created.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        std::fprintf(stderr, "deadlock: CoCreateInstance did not return within 30 s\n");
        // _Exit skips destructors and exit handlers, which could block on whatever the stuck
        // thread holds.
        std::_Exit(EXIT_FAILURE);
    }
    EXPECT_EQ(created.get(), S_OK) << "the listed server serves";
    // Fetches the library the lookup has loaded, without loading it now. The handle counts as one
    // more reference, which dlclose gives back.
    void *module = dlopen(GPI_TEST_REENTRANT_SERVER, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr) << "loaded";
    // The probe reports the result of the creation that the library attempted from its
    // constructor.
    const auto createdWhileLoading =
        reinterpret_cast<HRESULT (*)()>(dlsym(module, "TestCreatedWhileLoading"));
    ASSERT_NE(createdWhileLoading, nullptr) << "the probe is exported";
    EXPECT_EQ(createdWhileLoading(), S_OK) << "the constructor's own creation succeeded";
    dlclose(module);
}

} // namespace
