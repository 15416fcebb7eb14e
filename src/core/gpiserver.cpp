// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "core/gpiserver.h"

#include "core/gpiclock.h"
#include "core/gpipresence.h"

CGPIServer::CGPIServer(QObject *parent) : QObject(parent)
{
    // Listening comes before the first refresh(), so a change between the two is queued and not
    // missed.
    GpiPresence::instance().listen(this, [this] { refresh(); });
    refresh();
}

CGPIServer::~CGPIServer()
{
    GpiPresence::instance().unlisten(this);
}

void CGPIServer::setAutoRetry(bool on)
{
    GpiPresence::instance().setAutoRetry(on);
    // Makes autoRetry() right as soon as the setter returns; the queued refresh then finds nothing
    // changed and emits nothing.
    refresh();
}

void CGPIServer::retryAll()
{
    GpiPresence::instance().retryAll();
}

QDateTime CGPIServer::dateOf(double changeTime) const
{
    // With the clock at 10000 and a changeTime of 8500, the result is the present time less 1500
    // ms.
    const double ago = gpiMonotonicMs() - changeTime;
    return QDateTime::currentDateTime().addMSecs(-qint64(ago));
}

void CGPIServer::refresh()
{
    const GpiPresence &presence = GpiPresence::instance();
    const bool autoRetry = presence.autoRetry();
    if (autoRetry != m_autoRetry) {
        m_autoRetry = autoRetry;
        emit autoRetryChanged();
    }
    Status status = Null;
    switch (presence.server()) {
    case GpiPresence::Server::Unknown:
        break;
    case GpiPresence::Server::Present:
        status = Ready;
        break;
    case GpiPresence::Server::Missing:
        status = NoServer;
        break;
    }
    const QString errorString = presence.errorString();
    // The text can change while the status stays NoServer, so both are compared. Each read of
    // GpiPresence locks separately; a change between them queues another refresh().
    if (status == m_status && errorString == m_errorString)
        return;
    m_status = status;
    m_errorString = errorString;
    emit statusChanged();
}
