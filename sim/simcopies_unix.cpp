// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "simcopies.h"

#include <QFile>

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace {

using ServingFile = const char *(*)();

} // namespace

QString SimCopies::thisFile()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&GpiSimulatorServingFile), &info) && info.dli_fname)
        return QFile::decodeName(info.dli_fname);
    return QString();
}

QStringList SimCopies::otherServingFiles()
{
    // Names first: the loader's list is not to be changed while it is walked.
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            if (info->dlpi_name && info->dlpi_name[0])
                static_cast<std::vector<std::string> *>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    QStringList files;
    for (const std::string &name : names) {
        void *module = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!module)
            continue;
        // A library that links this one finds its export too: the same function.
        const auto servingFile =
            reinterpret_cast<ServingFile>(dlsym(module, "GpiSimulatorServingFile"));
        if (servingFile && servingFile != &GpiSimulatorServingFile) {
            if (const char *file = servingFile())
                files << QFile::decodeName(file);
        }
        dlclose(module);
    }
    files.removeDuplicates();
    return files;
}
