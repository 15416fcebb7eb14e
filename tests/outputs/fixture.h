// Shared by the output tests: one fake server per test function, and the proof
// that nothing of it or of the port is left once the plug-in objects are gone.
#pragma once

#include "core/gpibase.h"
#include "fakegpiserver.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

class OutputFixture
{
public:
    void start()
    {
        m_server.reset(); // only one server may exist at a time
        m_server = std::make_unique<FakeGpiServer>();
        m_baseline = m_server->portSnapshot();
    }

    // Call with every plug-in object destroyed.
    void finish()
    {
        QCOMPARE(m_server->liveObjects(), 0);
        QCOMPARE(m_server->outstandingReferences(), 0L);
        QCOMPARE(m_server->portSnapshot(), m_baseline);
        m_server.reset();
    }

    FakeGpiServer &server() { return *m_server; }

private:
    std::unique_ptr<FakeGpiServer> m_server;
    FakeGpiServer::PortSnapshot m_baseline;
};

// Sets the name and blocks until that creation has completed.
inline bool commitName(CGPIBase &object, const QString &name)
{
    QSignalSpy done(&object, &CGPIBase::initComplete);
    object.setName(name);
    return done.wait(10000) && object.name() == name;
}
