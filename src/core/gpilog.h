// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QLoggingCategory>

// The one category the plug-in logs in, "GPIEnumerator".
Q_DECLARE_LOGGING_CATEGORY(lcGpiEnumerator)
