#include "gpitestfixture.h"

#include "core/gpibase.h"
#include "core/gpipool.h"
#include "leakcounters.h"

#include <QSignalSpy>
#include <QThreadPool>
#include <QTest>

void GpiTestFixture::start(Server server)
{
    m_server.reset(); // only one server may exist at a time
    m_bstrs = LeakCounters::liveBstrs();
    m_handles = LeakCounters::openHandles();
    if (server == Server::Fake) {
        m_server = std::make_unique<FakeGpiServer>();
        m_baseline = m_server->portSnapshot();
    }
}

void GpiTestFixture::verifyNoLeaks(int objectsLeftByServer, long bstrsLeftByServer)
{
    GpiPool::pool()->waitForDone();
    // Gone even when a check fails, so that the next test starts its own.
    if (const std::unique_ptr<FakeGpiServer> server = std::move(m_server)) {
        QCOMPARE(server->liveObjects(), objectsLeftByServer);
        QCOMPARE(server->outstandingReferences(), long(objectsLeftByServer));
        FakeGpiServer::PortSnapshot expected = m_baseline;
        expected.liveBstrs += bstrsLeftByServer;
        QCOMPARE(server->portSnapshot(), expected);
    }
    QCOMPARE(LeakCounters::liveBstrs(), m_bstrs);
    QCOMPARE(LeakCounters::openHandles(), m_handles);
}

long GpiTestFixture::heldHandles() const
{
    return m_server->portSnapshot().openHandles - m_baseline.openHandles;
}

bool commitName(CGPIBase &object, const QString &name)
{
    QSignalSpy done(&object, &CGPIBase::initComplete);
    object.setName(name);
    return (done.count() > 0 || done.wait(10000)) && object.name() == name;
}
