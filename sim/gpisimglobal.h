/*
 * Marks the library's symbols exported while it is built, imported elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(GPISIM_LIBRARY)
#define GPISIM_EXPORT Q_DECL_EXPORT
#else
#define GPISIM_EXPORT Q_DECL_IMPORT
#endif
