// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QtGlobal>

#if defined(GPISIM_LIBRARY)
#define GPISIM_EXPORT Q_DECL_EXPORT
#else
#define GPISIM_EXPORT Q_DECL_IMPORT
#endif
