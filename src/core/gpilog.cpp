// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "core/gpilog.h"

const QLoggingCategory &lcGpiEnumerator()
{
    // Never destroyed: the pool's threads may log while the process ends.
    static const QLoggingCategory *const category = new QLoggingCategory("GPIEnumerator");
    return *category;
}
