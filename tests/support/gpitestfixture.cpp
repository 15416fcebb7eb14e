// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "gpitestfixture.h"

#include "core/gpibase.h"
#include "core/gpipool.h"
#include "core/gpipresence.h"
#include "leakcounters.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <mutex>
#include <utility>
#include <vector>

void GpiTestFixture::start(Server server)
{
    m_server.reset(); // only one server may exist at a time
    // A test sees only the lookups it makes; the suites of the retries on
    // their own switch them on.
    GpiPresence::instance().setAutoRetry(false);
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
        // A plug-in loaded from the built module releases, and closes the
        // events of the workers it joins, on a pool of its own, out of reach:
        // both are waited for here.
        QTRY_COMPARE_WITH_TIMEOUT(server->liveObjects(), objectsLeftByServer, 10000);
        QCOMPARE(server->outstandingReferences(), long(objectsLeftByServer));
        FakeGpiServer::PortSnapshot expected = m_baseline;
        expected.liveBstrs += bstrsLeftByServer;
        QTRY_COMPARE_WITH_TIMEOUT(server->portSnapshot(), expected, 10000);
    }
    QCOMPARE(LeakCounters::liveBstrs(), m_bstrs);
    QCOMPARE(LeakCounters::openHandles(), m_handles);
}

long GpiTestFixture::heldHandles() const
{
    // The workers left behind end, and their events close, on the pool.
    GpiPool::pool()->waitForDone();
    return m_server->portSnapshot().openHandles - m_baseline.openHandles;
}

bool commitName(CGPIBase &object, const QString &name)
{
    QSignalSpy done(&object, &CGPIBase::initComplete);
    object.setName(name);
    return (done.count() > 0 || done.wait(60000)) && object.name() == name;
}

namespace {

struct HeldLog
{
    QMutex mutex;
    std::vector<std::pair<QtMsgType, QString>> messages;
    QtMessageHandler previous = nullptr;
};

HeldLog &heldLog()
{
    static HeldLog log;
    return log;
}

void hold(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    HeldLog &log = heldLog();
    QMutexLocker lock(&log.mutex);
    // Where the server is created, said once per process where COM has
    // apartments, is printed rather than held: a test's log is then the same
    // on every system.
    if (context.category && qstrcmp(context.category, "GPIEnumerator") == 0 &&
        !message.startsWith(QLatin1String("The GPI server is created in"))) {
        log.messages.emplace_back(type, message);
        return;
    }
    // Read under the lock that its installation holds.
    const QtMessageHandler previous = log.previous;
    lock.unlock();
    previous(type, context, message);
}

QStringList takeHeld(bool warningsOnly)
{
    HeldLog &log = heldLog();
    QMutexLocker lock(&log.mutex);
    QStringList taken;
    for (const auto &[type, message] : std::exchange(log.messages, {})) {
        if (!warningsOnly || type == QtWarningMsg)
            taken.append(message);
    }
    return taken;
}

} // namespace

void GpiLog::capture()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        HeldLog &log = heldLog();
        // Without this lock, another thread could enter hold() before `previous` is set and call a
        // null handler.
        QMutexLocker lock(&log.mutex);
        log.previous = qInstallMessageHandler(hold);
    });
}

QStringList GpiLog::take()
{
    return takeHeld(false);
}

QStringList GpiLog::takeWarnings()
{
    return takeHeld(true);
}
