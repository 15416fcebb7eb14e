// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// COM activation without apartments: every object is free-threaded, so a class
// is looked up process-wide and no proxy ever stands between caller and object.
#include "platform/port/api.h"
#include "platform/port/serverlibrary.h"

#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

namespace {

struct ThreadCom
{
    int count = 0;
    DWORD mode = 0;
};
thread_local ThreadCom t_com;

struct Registration
{
    DWORD cookie;
    CLSID clsid;
    DWORD context;
    IUnknown *object;
};

std::mutex g_classMutex;
std::vector<Registration> g_classes;
DWORD g_nextCookie = 1;

HRESULT registeredClassObject(REFCLSID rclsid, DWORD context, REFIID riid, LPVOID *ppv)
{
    IUnknown *object = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_classMutex);
        for (const Registration &r : g_classes) {
            if (r.clsid == rclsid && (r.context & context)) {
                object = r.object;
                object->AddRef();
                break;
            }
        }
    }
    if (!object)
        return REGDB_E_CLASSNOTREG;
    // Outside the lock: the object's QueryInterface may itself use COM.
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

typedef HRESULT (*DllGetClassObjectFn)(REFCLSID, REFIID, LPVOID *);

struct Server
{
    bool loading = true;
    std::thread::id loader;
    // Null while loading or once a load failed; a library, once loaded, is
    // used for good.
    DllGetClassObjectFn entry = nullptr;
};

std::mutex g_serverMutex;
std::condition_variable g_serverLoaded;
// Keyed by path. A failed load is tried again at the next lookup, so that a
// library installed later is found.
std::map<std::string, Server> g_servers;
// Each entry's reasons for not being used, so that each is logged once.
std::set<std::pair<std::string, std::string>> g_warned;

// The port has no logging of its own and is Qt-free: a misconfiguration goes
// to stderr, once per entry and reason, with a prefix that names its source.
void warnUnused(const std::string &entry, const std::string &reason)
{
    std::fprintf(stderr, "gpiplatform: warning: GPI_INPROC_SERVERS entry \"%s\" not used: %s\n",
                 entry.c_str(), reason.c_str());
}

DllGetClassObjectFn load(const std::string &path, std::string *reason)
{
    // The path checked, not the one named: no link on the way can change since.
    std::string resolved;
    if (!trustedServerLibrary(path, &resolved, reason))
        return nullptr;
    void *module = dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char *error = dlerror();
        *reason = error ? error : "cannot be loaded";
        return nullptr;
    }
    auto entry = reinterpret_cast<DllGetClassObjectFn>(dlsym(module, "DllGetClassObject"));
    if (!entry) {
        *reason = "no DllGetClassObject";
        dlclose(module);
    }
    // Otherwise loaded for good: objects it made may outlive any caller.
    return entry;
}

DllGetClassObjectFn serverEntry(const std::string &path)
{
    std::unique_lock<std::mutex> lock(g_serverMutex);
    // A caller that waited for another's load takes its result, failed or not.
    bool waited = false;
    for (;;) {
        auto it = g_servers.find(path);
        if (it == g_servers.end())
            break;
        if (!it->second.loading) {
            if (it->second.entry || waited)
                return it->second.entry;
            break;
        }
        // A library's own constructor asking for a class: it serves none yet.
        if (it->second.loader == std::this_thread::get_id())
            return nullptr;
        g_serverLoaded.wait(lock);
        waited = true;
    }
    Server &loading = g_servers[path];
    loading.loading = true;
    loading.loader = std::this_thread::get_id();
    lock.unlock();
    // Outside the lock: a library's constructors may use COM themselves.
    std::string reason;
    const DllGetClassObjectFn entry = load(path, &reason);
    lock.lock();
    Server &server = g_servers[path];
    server.loading = false;
    server.entry = entry;
    const bool warn = !entry && g_warned.emplace(path, reason).second;
    lock.unlock();
    g_serverLoaded.notify_all();
    if (warn)
        warnUnused(path, reason);
    return entry;
}

// A relative entry is logged once, as a library that cannot be used is.
void warnRelative(const std::string &entry)
{
    static std::mutex mutex;
    static std::set<std::string> warned;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!warned.insert(entry).second)
            return;
    }
    warnUnused(entry,
               entry.empty() ? "empty, would name the program itself" : "not an absolute path");
}

HRESULT serverClassObject(REFCLSID rclsid, REFIID riid, LPVOID *ppv)
{
    const char *list = std::getenv("GPI_INPROC_SERVERS");
    if (!list)
        return REGDB_E_CLASSNOTREG;
    const std::string paths(list);
    size_t start = 0;
    while (start <= paths.size()) {
        size_t end = paths.find(':', start);
        if (end == std::string::npos)
            end = paths.size();
        const std::string path = paths.substr(start, end - start);
        start = end + 1;
        // Only absolute paths: an empty entry would name the main program and a
        // relative one would load whatever the working directory holds.
        if (path.empty() || path[0] != '/') {
            warnRelative(path);
            continue;
        }
        DllGetClassObjectFn entry = serverEntry(path);
        if (!entry)
            continue;
        // Whatever a server that passed left behind is not the next one's.
        *ppv = nullptr;
        const HRESULT hr = entry(rclsid, riid, ppv);
        if (hr != CLASS_E_CLASSNOTAVAILABLE && hr != REGDB_E_CLASSNOTREG)
            return hr;
    }
    return REGDB_E_CLASSNOTREG;
}

// What a class object or a factory hands back is used only on success, and
// success must come with an object.
HRESULT checkedOut(HRESULT hr, LPVOID *ppv)
{
    if (FAILED(hr)) {
        // Possibly garbage: neither used nor released.
        *ppv = nullptr;
        return hr;
    }
    return *ppv ? hr : E_UNEXPECTED;
}

} // namespace

HRESULT CoInitializeEx(LPVOID, DWORD dwCoInit)
{
    const DWORD mode = dwCoInit & COINIT_APARTMENTTHREADED;
    // Windows refuses to change a thread's concurrency model while it is set.
    if (t_com.count > 0 && t_com.mode != mode)
        return RPC_E_CHANGED_MODE;
    t_com.mode = mode;
    return t_com.count++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(LPVOID pvReserved)
{
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize(void)
{
    if (t_com.count > 0)
        --t_com.count;
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID *ppv)
{
    if (!ppv)
        return E_INVALIDARG;
    *ppv = nullptr;
    if (t_com.count == 0)
        return CO_E_NOTINITIALIZED;
    const HRESULT hr = registeredClassObject(rclsid, dwClsContext, riid, ppv);
    if (hr != REGDB_E_CLASSNOTREG)
        return checkedOut(hr, ppv);
    if (!(dwClsContext & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    return checkedOut(serverClassObject(rclsid, riid, ppv), ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                         LPVOID *ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    IClassFactory *factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                  reinterpret_cast<LPVOID *>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    factory->Release();
    return checkedOut(hr, ppv);
}

HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD,
                              LPDWORD lpdwRegister)
{
    if (!pUnk || !lpdwRegister)
        return E_INVALIDARG;
    *lpdwRegister = 0;
    if (t_com.count == 0)
        return CO_E_NOTINITIALIZED;
    pUnk->AddRef();
    std::lock_guard<std::mutex> lock(g_classMutex);
    const DWORD cookie = g_nextCookie++;
    g_classes.push_back({cookie, rclsid, dwClsContext, pUnk});
    *lpdwRegister = cookie;
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister)
{
    IUnknown *object = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_classMutex);
        for (auto it = g_classes.begin(); it != g_classes.end(); ++it) {
            if (it->cookie == dwRegister) {
                object = it->object;
                g_classes.erase(it);
                break;
            }
        }
    }
    if (!object)
        return E_INVALIDARG;
    object->Release();
    return S_OK;
}
