// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "simcopies.h"

#include "platform/win32.h"

#include <psapi.h>

#include <string>
#include <vector>

namespace {

using ServingFile = const char *(*)();

} // namespace

QString SimCopies::thisFile()
{
    HMODULE self = nullptr;
    // Looks the module up by the address of this copy's own export, so another loaded copy cannot
    // be found instead. The reference count stays as it is, so nothing has to be released.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&GpiSimulatorServingFile), &self))
        return QString();
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(self, path.data(), DWORD(path.size()));
        if (length == 0)
            return QString();
        // A path that does not fit comes back cut, with length equal to the buffer size, so only a
        // smaller length means a whole path. From 260 characters the buffer doubles to 520, and so
        // on.
        if (length < path.size())
            return QString::fromWCharArray(path.data(), int(length));
        path.resize(path.size() * 2);
    }
}

QStringList SimCopies::otherServingFiles()
{
    std::vector<HMODULE> modules(256);
    for (;;) {
        const DWORD size = DWORD(modules.size() * sizeof(HMODULE));
        DWORD needed = 0;
        if (!EnumProcessModules(GetCurrentProcess(), modules.data(), size, &needed))
            return QStringList();
        // needed is in bytes: with 8-byte handles the first call has room for 2048, so 2400
        // resizes to 300 handles and asks again. When the list fitted, the same resize cuts off
        // the unused slots.
        modules.resize(needed / sizeof(HMODULE));
        if (needed <= size)
            break;
    }
    QStringList files;
    for (HMODULE module : modules) {
        // Through void (*)(), the one cast of a function pointer that says
        // "any function" without a warning.
        const auto servingFile = reinterpret_cast<ServingFile>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "GpiSimulatorServingFile")));
        if (servingFile && servingFile != &GpiSimulatorServingFile) {
            if (const char *file = servingFile())
                files << QString::fromUtf8(file);
        }
    }
    files.removeDuplicates();
    return files;
}
