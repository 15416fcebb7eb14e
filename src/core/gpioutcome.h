// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "contract/gpitype.h"
#include "core/gpipool.h"
#include "platform/win32.h"

#include <QString>

#include <utility>

// What one run of a GPI object met at the server, for the object's status:
// what its lookup found and the first failure of its set-up. While the run's
// work runs on the pool, and while its apply runs on the object's thread, the
// run's outcome is that thread's current one, so that each step reports a
// failure where it finds it, without the outcome being handed down to it.
// Scopes nest: one made during another's life restores it as it ends.
class GpiOutcome
{
public:
    enum class Lookup
    {
        None,
        Found,
        Unknown,
        OtherType,
        NoServer,
        Failed
    };

    Lookup lookup() const { return m_lookup; }
    // A failed lookup, or a failure of the set-up after it.
    bool failed() const { return m_lookup == Lookup::Failed || m_failure != Failure::None; }
    // One sentence naming `subject` (a GPI's quoted name, or what a list
    // lists), sought as a `type`, and what failed; empty when nothing did.
    QString describe(const QString &subject, GpiType type) const;

    // The calls below write to the calling thread's current outcome; outside
    // of a run they do nothing. The first failure is the one kept.
    // No enumerator: the server could not be created.
    static void noServer(HRESULT hr);
    // What the lookup found; `call` and `hr` name a call that failed.
    static void lookedUp(Lookup lookup, int reportedType = -1, const char *call = nullptr,
                         HRESULT hr = S_OK);
    static void callFailed(const char *call, HRESULT hr);
    // A call into the server that the set-up depends on, made through the
    // pool, whose failure the outcome notes. The set-up's writes go through
    // GpiPool::call unchecked, as every write of the plug-in does.
    template <class Call> static HRESULT call(const char *name, Call &&call)
    {
        const HRESULT hr = GpiPool::call(name, std::forward<Call>(call));
        if (FAILED(hr))
            callFailed(name, hr);
        return hr;
    }
    // An event the GPI names that could not be opened; a null name when the
    // GPI names none to follow.
    static void eventNotOpened(const QString &event);
    static void threadNotStarted();
    static void stoppedByException();

    // Makes an outcome the calling thread's current one while it lives.
    class Scope
    {
    public:
        explicit Scope(GpiOutcome *outcome);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        GpiOutcome *const m_previous;
    };

private:
    enum class Failure
    {
        None,
        Call,
        Event,
        Thread,
        Exception
    };
    static GpiOutcome *current();
    void fail(Failure failure, const char *call = nullptr, HRESULT hr = S_OK,
              const QString &event = QString());

    // A call, with what it returned, that failed or gave the answer.
    struct Call
    {
        const char *name = nullptr;
        HRESULT hr = S_OK;
    };

    Lookup m_lookup = Lookup::None;
    int m_reportedType = -1;
    Call m_lookupCall;
    Failure m_failure = Failure::None;
    Call m_failedCall;
    QString m_event;
};
