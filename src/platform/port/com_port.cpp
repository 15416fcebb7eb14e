// COM activation without apartments: every object is free-threaded, so a class
// is looked up process-wide and no proxy ever stands between caller and object.
#include "platform/port/api.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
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

typedef HRESULT (*DllGetClassObjectFn)(REFCLSID, REFIID, LPVOID *);

std::mutex g_serverMutex;
// Keyed by path; a library that failed to load stays null so it is not retried.
std::map<std::string, DllGetClassObjectFn> g_servers;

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

DllGetClassObjectFn serverEntry(const std::string &path)
{
    std::lock_guard<std::mutex> lock(g_serverMutex);
    auto it = g_servers.find(path);
    if (it != g_servers.end())
        return it->second;
    DllGetClassObjectFn entry = nullptr;
    // Loaded once and never unloaded: objects it made may outlive any caller.
    if (void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        entry = reinterpret_cast<DllGetClassObjectFn>(dlsym(module, "DllGetClassObject"));
        if (!entry)
            dlclose(module);
    }
    g_servers.emplace(path, entry);
    return entry;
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
        if (path.empty() || path[0] != '/')
            continue;
        DllGetClassObjectFn entry = serverEntry(path);
        if (!entry)
            continue;
        const HRESULT hr = entry(rclsid, riid, ppv);
        if (hr != CLASS_E_CLASSNOTAVAILABLE && hr != REGDB_E_CLASSNOTREG)
            return hr;
    }
    return REGDB_E_CLASSNOTREG;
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
        return hr;
    if (!(dwClsContext & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    return serverClassObject(rclsid, riid, ppv);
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
    return hr;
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
