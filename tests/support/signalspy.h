// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// A spy on a signal known by its QMetaMethod, which QSignalSpy takes itself
// only from Qt 5.14: given in SIGNAL()'s form, which every Qt takes.
#pragma once

#include <QMetaMethod>
#include <QSignalSpy>

#include <memory>

inline std::unique_ptr<QSignalSpy> spyOnSignal(const QObject *object, const QMetaMethod &signal)
{
    const QByteArray signature = QByteArray::number(QSIGNAL_CODE) + signal.methodSignature();
    return std::make_unique<QSignalSpy>(object, signature.constData());
}
