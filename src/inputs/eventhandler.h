// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "platform/win32.h"

#include <QObject>

// Waits in a worker thread on a GPI's named event (or two) and reports each
// one as Event(). Knows nothing of GPIs: it is handed open handles, which its
// creator keeps open until the worker thread has ended and then closes.
class EventHandler : public QObject
{
    Q_OBJECT

public:
    EventHandler(QObject *parent, HANDLE gpiEvent, HANDLE secondGpiEvent = nullptr);
    ~EventHandler() override;

signals:
    void Event();

public slots:
    // The wait loop; returns once Stop() was called or a wait failed.
    void Start();
    // Safe from any thread, any number of times while the handler exists.
    void Stop();
    virtual void OnEvent();

private:
    HANDLE m_gpiEvent = nullptr;
    HANDLE m_secondGpiEvent = nullptr;
    HANDLE m_stopEvent = nullptr;
};
