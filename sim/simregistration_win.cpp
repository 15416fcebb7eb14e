// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Self-registration as an in-process COM server, for regsvr32: the class is
// registered for the user, and for the machine too where the user may write
// there (Wine reads only the machine's classes).

#include "contract/gpiinterfaces.h"
#include "gpisimglobal.h"
#include "simcopies.h"

#include <olectl.h>

#include <string>

extern "C" GPISIM_EXPORT HRESULT DllRegisterServer();
extern "C" GPISIM_EXPORT HRESULT DllUnregisterServer();

namespace {

std::wstring classKey()
{
    wchar_t clsid[40] = {};
    StringFromGUID2(CLSID_GpiEnumerator, clsid, int(std::size(clsid)));
    return std::wstring(L"Software\\Classes\\CLSID\\") + clsid;
}

LSTATUS setString(HKEY key, const wchar_t *name, const std::wstring &value)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                          DWORD((value.size() + 1) * sizeof(wchar_t)));
}

LSTATUS registerUnder(HKEY root, const std::wstring &module)
{
    HKEY key = nullptr;
    const std::wstring name = classKey();
    LSTATUS status =
        RegCreateKeyExW(root, name.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    status = setString(key, nullptr, L"Simulated GPI server");
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return status;
    status = RegCreateKeyExW(root, (name + L"\\InprocServer32").c_str(), 0, nullptr, 0,
                             KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    status = setString(key, nullptr, module);
    // Free-threaded objects without proxies: created in the caller's
    // apartment, whichever it is.
    if (status == ERROR_SUCCESS)
        status = setString(key, L"ThreadingModel", L"Both");
    RegCloseKey(key);
    return status;
}

LSTATUS unregisterUnder(HKEY root)
{
    const LSTATUS status = RegDeleteTreeW(root, classKey().c_str());
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

} // namespace

HRESULT DllRegisterServer()
{
    const std::wstring module = SimCopies::thisFile().toStdWString();
    if (module.empty())
        return SELFREG_E_CLASS;
    if (registerUnder(HKEY_CURRENT_USER, module) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    const LSTATUS machine = registerUnder(HKEY_LOCAL_MACHINE, module);
    if (machine != ERROR_SUCCESS && machine != ERROR_ACCESS_DENIED) {
        unregisterUnder(HKEY_CURRENT_USER);
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

HRESULT DllUnregisterServer()
{
    const LSTATUS user = unregisterUnder(HKEY_CURRENT_USER);
    const LSTATUS machine = unregisterUnder(HKEY_LOCAL_MACHINE);
    // A machine-wide entry that this user may not remove was not made by them.
    if (user != ERROR_SUCCESS || (machine != ERROR_SUCCESS && machine != ERROR_ACCESS_DENIED))
        return SELFREG_E_CLASS;
    return S_OK;
}
