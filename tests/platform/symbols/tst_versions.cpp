// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The port and another Win32 shim in one process, in the load order that
// GPI_SHIM_FIRST names: each library's users reach their own CreateEventW and
// CloseHandle, whichever of the two the dynamic linker meets first.
#include "othershim.h"

#include <link.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int loaded(dl_phdr_info *info, size_t, void *data)
{
    static_cast<std::vector<std::string> *>(data)->push_back(info->dlpi_name);
    return 0;
}

// Where the first loaded object whose path holds NAME is in the load order.
long position(const std::vector<std::string> &objects, const char *name)
{
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].find(name) != std::string::npos)
            return static_cast<long>(i);
    return -1;
}

} // namespace

int main()
{
    std::vector<std::string> objects;
    dl_iterate_phdr(loaded, &objects);
    const long shim = position(objects, "libgpitestothershim");
    const long port = position(objects, "libgpiplatform");
    if (shim < 0 || port < 0 || (shim < port) != GPI_SHIM_FIRST) {
        std::fprintf(stderr, "load order not as this test is built for: shim %ld, port %ld\n", shim,
                     port);
        return 1;
    }
    const bool port_ok = portUserReachesThePort();
    const bool shim_ok = shimUserReachesItsShim();
    std::printf("the port's user reaches the port: %s; the shim's user reaches the shim: %s\n",
                port_ok ? "yes" : "NO", shim_ok ? "yes" : "NO");
    return port_ok && shim_ok ? 0 : 1;
}
