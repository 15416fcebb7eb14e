// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Duplicate keys in one JSON object, which QJsonDocument accepts silently (the
// last one wins).
#pragma once

#include <QByteArray>
#include <QString>

// For text that QJsonDocument parsed: the first key given twice in one object,
// as "gpis[2]: duplicate field \"state\"", or "" if there is none.
QString duplicateJsonKey(const QByteArray &json);
