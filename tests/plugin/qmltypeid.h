// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// qmlTypeId() came with Qt 5.12; with 5.11 the engine's type table answers
// the same question (the id of the type registered as URI/NAME at that
// version, -1 if none).
#pragma once

#include <QtQml>

#if QT_VERSION < QT_VERSION_CHECK(5, 12, 0)
#include <private/qqmlmetatype_p.h>

inline int qmlTypeId(const char *uri, int versionMajor, int versionMinor, const char *qmlName)
{
    const QQmlType type =
        QQmlMetaType::qmlType(QString("%1/%2").arg(uri, qmlName), versionMajor, versionMinor);
    return type.isValid() ? type.index() : -1;
}
#endif
