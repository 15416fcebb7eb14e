// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// A GPI server that misbehaves on purpose, one call at a time, for the tests
// that prove a hostile server cannot freeze or crash the host.
//
// It knows every name, as a GPI of whatever type the lookup asks for, and
// answers every GPI interface. A call given a Hostility misbehaves so:
//   Hang                on a thread other than the server's own (the pool's),
//                       blocks until release(); direct calls of the test's
//                       thread pass, since the types may wait for those
//   NullsWithSuccess    S_OK, every out-pointer written null
//   Unterminated        strings without their terminating NUL (the character
//                       after their length is not NUL either)
//   Huge                GetSize 100000 x 10000; NextGpi never ends, with
//                       names of 1000 characters
//   PointerWithFailure  E_FAIL with a poisoned pointer that must never be used
//   MissingEvent        event names that name no event
//   Cached              FindGpi takes 100 ms and notes the name in a cache
//                       of function-local statics (a map and its mutex), as
//                       a real server may; they go with the program's
//                       other statics at its end
// Otherwise the GPI reads 1 (states, counts, values), its range is 0..4,
// GetSize is 2 x 8, and its events "Hostile.first"/"Hostile.second" exist.
#pragma once

#include "platform/win32.h"

#include <QString>
#include <QStringList>

#include <memory>

enum class Hostility
{
    None,
    Hang,
    NullsWithSuccess,
    Unterminated,
    Huge,
    PointerWithFailure,
    MissingEvent,
    Cached
};

class HostileServer
{
public:
    // Registers its class factory in this process; one at a time.
    HostileServer();
    ~HostileServer();
    HostileServer(const HostileServer &) = delete;
    HostileServer &operator=(const HostileServer &) = delete;

    void set(const QString &call, Hostility hostility);
    // The FindGpi hostility only for names that begin with `start`.
    void setLookups(const QString &start);
    // Blocks until that many calls hang, or the safety timeout passes (false
    // then).
    bool waitUntilHung(int calls = 1, int timeoutMs = 10000) const;
    int hungCalls() const;
    // Lets every hanging call go and no later one hang; true if it was the
    // first release.
    bool release();
    bool released() const;
    // Calls of that name made on the server's own thread, the test's.
    int callsOnOwnThread(const QString &call) const;
    int liveObjects() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    HANDLE m_first = nullptr;
    HANDLE m_second = nullptr;
    DWORD m_cookie = 0;
};
