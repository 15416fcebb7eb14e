// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Whether a library named in GPI_INPROC_SERVERS may be loaded into the process.
#pragma once

#include <string>

// Follows `path` one name at a time, links included, as the loader would. True
// with the link-free path in `resolved` when only root and this user can change
// what it names; otherwise false with the first problem in `reason`.
bool trustedServerLibrary(const std::string &path, std::string *resolved, std::string *reason);
