// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "core/gpioutcome.h"

#include <map>
#include <mutex>
#include <thread>

namespace {

// The outcome each thread works for. Not thread-local storage: the plug-in
// is loaded as a module, whose dynamic TLS the leak checker cannot always
// follow.
struct Currents
{
    // Guards the map only; an outcome is written after the lock is released, by the thread it is
    // current on.
    std::mutex mutex;
    // Not owned: whoever makes a Scope keeps its outcome alive until the Scope ends. A thread
    // without a current outcome has no entry.
    std::map<std::thread::id, GpiOutcome *> outcomes;
};

// Never destroyed: a pool thread may still report while the process ends.
Currents &currents()
{
    static Currents *const currents = new Currents;
    return *currents;
}

// Makes `outcome` the calling thread's current one and returns the one it replaces, null if there
// was none.
GpiOutcome *exchangeCurrent(GpiOutcome *outcome)
{
    Currents &all = currents();
    const std::lock_guard<std::mutex> lock(all.mutex);
    const auto id = std::this_thread::get_id();
    const auto found = all.outcomes.find(id);
    GpiOutcome *const previous = found == all.outcomes.end() ? nullptr : found->second;
    // With A set and then B nested in it, the calls return null and A; unwinding puts A back, then
    // passes null, which erases the entry. No entry is left for a thread that ends, whose id may
    // be used again.
    if (outcome)
        all.outcomes[id] = outcome;
    else if (found != all.outcomes.end())
        all.outcomes.erase(found);
    return previous;
}

QString code(HRESULT hr)
{
    // The cast drops the sign of a failure code, so that E_POINTER reads 0x80004003; zeros pad
    // shorter codes to eight digits.
    return QStringLiteral("0x%1").arg(quint32(hr), 8, 16, QLatin1Char('0'));
}

} // namespace

GpiOutcome::Scope::Scope(GpiOutcome *outcome) : m_previous(exchangeCurrent(outcome)) {}

GpiOutcome::Scope::~Scope()
{
    // Acts on the thread that runs it, so a Scope has to end on the thread that made it, and
    // nested ones in reverse order.
    exchangeCurrent(m_previous);
}

GpiOutcome *GpiOutcome::current()
{
    Currents &all = currents();
    const std::lock_guard<std::mutex> lock(all.mutex);
    const auto found = all.outcomes.find(std::this_thread::get_id());
    return found == all.outcomes.end() ? nullptr : found->second;
}

void GpiOutcome::noServer(HRESULT hr)
{
    lookedUp(Lookup::NoServer, -1, "CoCreateInstance", hr);
}

void GpiOutcome::lookedUp(Lookup lookup, int reportedType, const char *call, HRESULT hr)
{
    GpiOutcome *outcome = current();
    if (!outcome)
        return;
    // Overwrites what was noted before, unlike fail(): a lookup that noted Found turns to Failed
    // when the QueryInterface after it fails. Only the pointer to the call's name is kept, so the
    // name must outlive the outcome, as a literal does.
    outcome->m_lookup = lookup;
    outcome->m_reportedType = reportedType;
    outcome->m_lookupCall = {call, hr};
}

void GpiOutcome::callFailed(const char *call, HRESULT hr)
{
    if (GpiOutcome *outcome = current())
        outcome->fail(Failure::Call, call, hr);
}

void GpiOutcome::eventNotOpened(const QString &event)
{
    if (GpiOutcome *outcome = current())
        outcome->fail(Failure::Event, nullptr, S_OK, event);
}

void GpiOutcome::threadNotStarted()
{
    if (GpiOutcome *outcome = current())
        outcome->fail(Failure::Thread);
}

void GpiOutcome::stoppedByException()
{
    if (GpiOutcome *outcome = current())
        outcome->fail(Failure::Exception);
}

void GpiOutcome::fail(Failure failure, const char *call, HRESULT hr, const QString &event)
{
    // After a failed call, an event that could not be opened changes nothing: describe() still
    // names the call.
    if (m_failure != Failure::None)
        return;
    m_failure = failure;
    m_failedCall = {call, hr};
    m_event = event;
}

QString GpiOutcome::describe(const QString &subject, GpiType type) const
{
    const QString typeName = gpiTypeName(type);
    // The lookup's answer comes first: a set-up failure is told only if the lookup found the GPI
    // or none was noted.
    switch (m_lookup) {
    case Lookup::NoServer:
        return QStringLiteral("No GPI server for %1: creating it failed with %2.")
            .arg(subject, code(m_lookupCall.hr));
    case Lookup::Unknown:
        // Without a name FindGpi itself succeeded and reported the GPI as not valid, so there is
        // no code to show.
        if (m_lookupCall.name)
            return QStringLiteral("The GPI server does not know %1 as a %2: %3 failed with %4.")
                .arg(subject, typeName, QLatin1String(m_lookupCall.name), code(m_lookupCall.hr));
        return QStringLiteral("The GPI server has no %1 named %2.").arg(typeName, subject);
    case Lookup::OtherType:
        // A type the server left unwritten, or one that is none of ours.
        if (m_reportedType < GPIT_OutputBool || m_reportedType > GPIT_AutoDetect)
            return QStringLiteral("The GPI %1 has no GPI type on the GPI server (%2), not %3.")
                .arg(subject)
                .arg(m_reportedType)
                .arg(typeName);
        return QStringLiteral("The GPI %1 is a %2 on the GPI server, not a %3.")
            .arg(subject, gpiTypeName(static_cast<GpiType>(m_reportedType)), typeName);
    case Lookup::Failed:
        return QStringLiteral("The GPI server failed %1 for %2 with %3.")
            .arg(QLatin1String(m_lookupCall.name), subject, code(m_lookupCall.hr));
    case Lookup::None:
    case Lookup::Found:
        break;
    }
    switch (m_failure) {
    case Failure::Call:
        return QStringLiteral("The GPI server failed %1 for %2 with %3.")
            .arg(QLatin1String(m_failedCall.name), subject, code(m_failedCall.hr));
    case Failure::Event:
        // Null and empty differ here: an empty name that is not null counts as an event that could
        // not be opened.
        if (m_event.isNull())
            return QStringLiteral("The GPI %1 names no event to follow.").arg(subject);
        return QStringLiteral("The event \"%1\" of the GPI %2 could not be opened.")
            .arg(m_event, subject);
    case Failure::Thread:
        return QStringLiteral("The worker thread that follows the GPI %1 could not start.")
            .arg(subject);
    case Failure::Exception:
        return QStringLiteral("The set-up for %1 stopped at an exception in the server.")
            .arg(subject);
    case Failure::None:
        break;
    }
    // Reached when neither the lookup nor the set-up noted a problem, as in an outcome nothing was
    // written to.
    return QString();
}
