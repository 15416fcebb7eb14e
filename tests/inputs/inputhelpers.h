// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// What the input suites share beyond the common fixture.
#pragma once

#include "core/gpipool.h"
#include "gpitestfixture.h"
#include "leakcounters.h"
#include "storm.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QObject>
#include <QSignalSpy>
#include <QString>
#include <QThread>
#include <QtTest>

#include <memory>

// One line per creation would drown the test output.
inline void quietCreationLog()
{
    QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
}

// GpiTestFixture::heldHandles() for that many GPI events and running waiters.
inline long held(long events, long waiters)
{
    return events + (LeakCounters::countsUnnamedEvents() ? waiters : 0);
}

template <class Input> std::unique_ptr<Input> createInput(const QString &name)
{
    auto input = std::make_unique<Input>();
    if (!commitName(*input, name))
        return nullptr;
    return input;
}

// Delivers `calls` reactions to GPI events as the waiter would: queued.
inline void queueEvents(QObject *input, int calls)
{
    for (int i = 0; i < calls; ++i)
        QMetaObject::invokeMethod(input, "OnEvent", Qt::QueuedConnection);
    QCoreApplication::processEvents();
}
