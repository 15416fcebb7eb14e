// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "contract/gpiinterfaces.h"
#include "contract/gpitype.h"
#include "core/creationrunner.h"
#include "core/gpiconnection.h"
#include "core/heldhandover.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Base of every GPI object: owns the object's connection to the GPI server
// and turns each new `name` into a GPI object in the background, one creation
// at a time, the latest name replacing any waiting one. The object's thread
// never waits for the server: it prepares a creation, the pool calls the
// server on plain state, and the object's thread swaps the result in. From a
// request until the GPI of the last one is swapped in, QML's writes are held
// for that GPI: the one held meanwhile is being left.
class CGPIBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(int isValid READ isValid NOTIFY validChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY statusChanged)

public:
    // Why the object holds what it holds, for a UI to show.
    enum Status
    {
        Null,
        Loading,
        Ready,
        NotFound,
        NoServer,
        Error
    };
    Q_ENUM(Status)

    CGPIBase(QObject *parent, GpiType type);
    // Returns at once, also while a creation hangs in the server.
    ~CGPIBase() override;

    QString name() const;
    void setName(const QString &name);
    int isValid() const;
    Status status() const { return m_status; }
    // One sentence for NotFound, NoServer and Error; empty otherwise.
    QString errorString() const { return m_errorString; }

    // Looks the latest name up again, as a rename would: the way back once a
    // missing server is there.
    Q_INVOKABLE virtual void retry();

signals:
    void initComplete();
    void nameChanged();
    void validChanged();
    void statusChanged();

protected:
    using Run = CreationRunner::Run;
    // The typed part of a creation, prepared on the object's thread: its work
    // runs on the pool with what it was given (the connection among it) and
    // never this object; its apply swaps the result in on this thread.
    virtual Run creation(const QString &name) = 0;

    // Whether writes are held now, for the GPI the pending creations end with.
    bool writesHeld() const { return m_holding; }
    // Holds a write for that GPI after those held before it; one of the same
    // `kind` (the type's own numbering) right before it is replaced, as the
    // later write makes it moot. Held writes are made right after the last
    // swap, before initComplete(), in the order they were held. Should the
    // object go first (destroyed, or its application ending), `detached`
    // makes the write instead, on the pool once the running creation's work
    // has returned: it touches no QObject, only what that work set up.
    void holdWrite(int kind, std::function<void()> write, std::function<void()> detached);
    // Whether a creation for `name` looks the GPI of the committed name up
    // again (a retry), which leaves that GPI as QML last wrote it; any other
    // is a rename.
    bool looksUpAgain(const QString &name) const { return !name.isEmpty() && name == m_name; }
    // Whether every creation in flight looks the committed name up again.
    bool lookingUpAgain() const;

    const std::shared_ptr<GpiConnection> &connection() const { return m_connection; }
    // When the name of the creation being prepared was written.
    quint64 creationTicket() const { return m_runner.ticket(); }
    GpiType gpiType() const { return m_connection->type(); }

    // Emits statusChanged() when either differs from what the object shows.
    void setStatus(Status status, const QString &errorString = QString());
    // Once a run of the name has been applied, before initComplete().
    virtual void settle(const QString &name, const GpiOutcome &outcome);
    bool creationBusy() const { return m_runner.busy(); }

private:
    // Starts or queues the creation for `name`, holding QML's writes for it.
    void request(const QString &name);
    Run prepare(const QString &name);
    void handleInitComplete(const QString &name, const GpiOutcome &outcome);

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
    // Hands the writes held over to the running creation's work, as the
    // object or its application goes.
    void leaveHeldWrites();
    // What every object of this thread holds, as the application goes.
    static void leaveAllHeldWrites();
    void trackHolding(bool holding);

    struct HeldWrite
    {
        int kind;
        std::function<void()> write;
        std::function<void()> detached;
    };

    const ComApartment m_com;
    const std::shared_ptr<GpiConnection> m_connection;
    QString m_name{QLatin1String("")};
    // The latest name given to the runner, which retry() runs again.
    QString m_requested;
    Status m_status = Null;
    QString m_errorString;
    CreationRunner m_runner;
    bool m_holding = false;
    std::vector<HeldWrite> m_held;
    // The running creation's.
    std::shared_ptr<HeldHandover> m_handover;
};
