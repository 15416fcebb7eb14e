// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "contract/gpiinterfaces.h"
#include "contract/gpitype.h"
#include "core/creationrunner.h"
#include "core/gpiconnection.h"

#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcGpiEnumerator)

// Base of every GPI object: owns the object's connection to the GPI server
// and turns each new `name` into a GPI object in the background, one creation
// at a time, the latest waiting name replacing any earlier one. The object's
// thread never waits for the server: it prepares a creation, the pool calls
// the server on plain state, and the object's thread swaps the result in.
class CGPIBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(int isValid READ isValid NOTIFY validChanged)

public:
    CGPIBase(QObject *parent, GpiType type);
    // Returns at once, also while a creation hangs in the server.
    ~CGPIBase() override;

    QString name() const;
    void setName(const QString &name);
    int isValid() const;

signals:
    void initComplete();
    void nameChanged();
    void validChanged();

protected:
    using Run = CreationRunner::Run;
    // The typed part of a creation, prepared on the object's thread: its work
    // runs on the pool with what it was given (the connection among it) and
    // never this object; its apply swaps the result in on this thread.
    virtual Run creation(const QString &name) = 0;

    const std::shared_ptr<GpiConnection> &connection() const { return m_connection; }
    // When the name of the creation being prepared was written.
    quint64 creationTicket() const { return m_runner.ticket(); }
    GpiType gpiType() const { return m_connection->type(); }

private:
    Run prepare(const QString &name);
    void handleInitComplete(const QString &name);

    // First member, so that COM is ended after everything else is released.
    class ComApartment
    {
    public:
        ComApartment();
        ~ComApartment();
        ComApartment(const ComApartment &) = delete;
        ComApartment &operator=(const ComApartment &) = delete;

    private:
        const bool m_initialized;
    };

    void announceLookups();

    const ComApartment m_com;
    const std::shared_ptr<GpiConnection> m_connection;
    QString m_name{QLatin1String("")};
    CreationRunner m_runner;
};
