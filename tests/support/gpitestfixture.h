// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// What every Qt suite does around a test against a GPI server: a fresh fake
// server, a note of what the process holds, and the proof that nothing of it
// is left once the test's plug-in objects are gone.
#pragma once

#include "fakegpiserver.h"

#include <QString>
#include <QStringList>

#include <memory>

class CGPIBase;

class GpiTestFixture
{
public:
    enum class Server
    {
        Fake,
        // For suites that bring a server of their own, or none.
        None
    };

    // Notes the process's BSTRs and event handles, then starts the server.
    // Objects without a server are not retried on their own afterwards.
    void start(Server server = Server::Fake);
    // For a test that goes on without a server: the checks then count the
    // process alone.
    void stopServer() { m_server.reset(); }
    bool hasServer() const { return m_server != nullptr; }

    // Call once every plug-in object of the test is destroyed; work they left
    // in the pool finishes first. That is the pool of the code linked into the
    // test: a plug-in loaded from the built module runs a pool of its own,
    // out of reach, so a suite that creates objects through the module lets
    // their runs complete before destroying them (their releases on that
    // pool are waited for). Without a server it may be called after
    // each test: the counts noted at the start stay the reference. The server's faults may have
    // handed out `objectsLeftByServer` objects (one reference each) and `bstrsLeftByServer` strings
    // with a failure code: never the plug-in's to release, the server frees them as it stops.
    void verifyNoLeaks(int objectsLeftByServer = 0, long bstrsLeftByServer = 0);

    FakeGpiServer &server() { return *m_server; }
    // What the port held at the start, the server's own events not counted.
    const FakeGpiServer::PortSnapshot &baseline() const { return m_baseline; }
    // Event handles the test's objects hold, once the pool has closed those
    // of the workers they left.
    long heldHandles() const;

private:
    std::unique_ptr<FakeGpiServer> m_server;
    FakeGpiServer::PortSnapshot m_baseline;
    long m_bstrs = 0;
    long m_handles = 0;
};

// Sets the name and returns once that creation has completed with it.
bool commitName(CGPIBase &object, const QString &name);

// The plug-in's log as a test reads it: from capture() on, every message of
// the "GPIEnumerator" category is held instead of printed; other categories
// print as before. Safe from any thread.
namespace GpiLog {
void capture();
// The messages held since the last take, in order; none is held afterwards.
QStringList take();
// The warnings among them; the other messages are dropped alike.
QStringList takeWarnings();
} // namespace GpiLog
