// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpibase.h"

#include <QDateTime>
#include <QObject>
#include <QString>

// The GPI server as the whole module sees it, GPIServer in QML (a singleton):
// whether the server made the last enumerator asked of it, and the way back
// for objects that found none. A thin view of GpiPresence, on its thread.
class CGPIServer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY statusChanged)
    Q_PROPERTY(bool autoRetry READ autoRetry WRITE setAutoRetry NOTIFY autoRetryChanged)

public:
    // The values of CGPIBase::Status that apply to the server.
    enum Status
    {
        Null = CGPIBase::Null,
        Ready = CGPIBase::Ready,
        NoServer = CGPIBase::NoServer
    };
    Q_ENUM(Status)

    explicit CGPIServer(QObject *parent = nullptr);
    ~CGPIServer() override;

    Status status() const { return m_status; }
    QString errorString() const { return m_errorString; }
    bool autoRetry() const { return m_autoRetry; }
    void setAutoRetry(bool on);

    // Looks up again every object whose status is NoServer, NotFound or Error.
    Q_INVOKABLE void retryAll();
    // The wall-clock time of an input's changeTime.
    Q_INVOKABLE QDateTime dateOf(double changeTime) const;

signals:
    void statusChanged();
    void autoRetryChanged();

private:
    // What the process knows now, told by GpiPresence.
    void refresh();

    Status m_status = Null;
    QString m_errorString;
    bool m_autoRetry = true;
};
