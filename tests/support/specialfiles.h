// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// File-system objects that only some systems have, for tests of what refuses them.
#pragma once

#include <QString>

namespace SpecialFiles {

// Makes a FIFO at path; false where the system has none (Windows).
bool makeFifo(const QString &path);

} // namespace SpecialFiles
