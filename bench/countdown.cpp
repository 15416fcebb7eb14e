// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "countdown.h"

#include <QTimer>

// Returns at once if all ticks have already come, since a quit() before exec() is not remembered;
// the counter, not the loop, tells success from a time-out.
bool Countdown::wait(int timeoutMs)
{
    if (m_remaining <= 0)
        return true;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    watchdog.start(timeoutMs);
    m_loop.exec();
    return m_remaining <= 0;
}
