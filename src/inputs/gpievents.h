// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/gpioutcome.h"
#include "core/gpipool.h"
#include "core/ownedbstr.h"
#include "platform/win32.h"

#include <QString>
#include <QStringList>

#include <memory>

// The named events of one GPI, opened for waiting: the single owner of their
// handles, which it closes when replaced or destroyed. Opened on a pool
// thread as part of a set-up, then handed to the input's worker.
//
// From the open until the worker follows them, a change may wake another
// input's waiter on the same auto-reset events, which then takes the wake-up
// from an input not yet listening. So the events note, from their open on,
// whether any waiter woke on them; a set-up opens them before its last read
// of the GPI, and the worker reads again once it follows if one did.
class GpiEvents
{
public:
    GpiEvents();
    ~GpiEvents();
    GpiEvents(GpiEvents &&other) noexcept;
    GpiEvents &operator=(GpiEvents &&other) noexcept;
    GpiEvents(const GpiEvents &) = delete;
    GpiEvents &operator=(const GpiEvents &) = delete;

    // Opens each named event; a null name (none reported) is not looked up.
    // An event the GPI names that cannot be opened logs one warning naming
    // the GPI `gpi` and the event.
    static GpiEvents open(const QString &gpi, const QString &first, const QString &second = {});

    HANDLE first() const { return m_first; }
    HANDLE second() const { return m_second; }
    // The names of the events that are open, for the inputs that share them.
    QStringList names() const;
    // The GPI they belong to, for the log.
    const QString &gpi() const { return m_gpi; }
    // Ends the note begun at the open; true if a waiter woke on these events
    // since then.
    bool endWatch();

private:
    class Watch;

    void close();

    HANDLE m_first = nullptr;
    HANDLE m_second = nullptr;
    QString m_gpi;
    QString m_firstName;
    QString m_secondName;
    std::unique_ptr<Watch> m_watch;
};

// Asks a GPI with one event for that event's name and opens it, on the pool.
// None when no name comes; a name that comes with a failure code is not the
// plug-in's.
template <class Gpi> GpiEvents openEventOf(const QString &gpi, Gpi &object)
{
    OwnedBstr event;
    if (FAILED(
            GpiOutcome::call("GetEventName", [&] { return object.GetEventName(event.reset()); }))) {
        event.forget();
        return {};
    }
    return GpiEvents::open(gpi, event.toQString());
}
