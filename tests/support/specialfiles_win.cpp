// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "specialfiles.h"

// Windows' named pipes live outside the file system: a path names no FIFO.
bool SpecialFiles::makeFifo(const QString &)
{
    return false;
}
