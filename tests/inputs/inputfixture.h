#pragma once

#include "core/gpipool.h"
#include "fakegpiserver.h"
#include "leakcounters.h"

#include <QLoggingCategory>
#include <QSemaphore>
#include <QSignalSpy>
#include <QString>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>
#include <thread>

// A fake server per test and the leak checks after it: once the inputs are
// gone the server holds no object and the port no BSTR or handle of theirs.
class InputFixture
{
public:
    void init()
    {
        // One line per creation would drown the test output.
        QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
        m_portHandles = LeakCounters::openHandles();
        m_server = std::make_unique<FakeGpiServer>();
        m_baseline = m_server->portSnapshot();
    }

    // Call once every input of the test is destroyed; work they left
    // running in the pool releases what it holds as it returns.
    void verifyNoLeaks()
    {
        GpiPool::pool()->waitForDone();
        // Gone even when a check fails, so that the next test gets its own.
        std::unique_ptr<FakeGpiServer> server = std::move(m_server);
        QCOMPARE(server->liveObjects(), 0);
        QCOMPARE(server->outstandingReferences(), 0L);
        QCOMPARE(server->portSnapshot(), m_baseline);
        server.reset();
        QCOMPARE(LeakCounters::openHandles(), m_portHandles);
    }

    FakeGpiServer &server() { return *m_server; }
    // Handles the inputs hold now: their GPI events and their waiters' stop
    // events.
    long inputHandles() const
    {
        return m_server->portSnapshot().openHandles - m_baseline.openHandles;
    }
    // inputHandles() for that many GPI events and running waiters.
    static long held(long events, long waiters)
    {
        return events + (LeakCounters::countsUnnamedEvents() ? waiters : 0);
    }

private:
    std::unique_ptr<FakeGpiServer> m_server;
    FakeGpiServer::PortSnapshot m_baseline;
    long m_portHandles = 0;
};

// Plays the hardware from a thread of its own, one burst per fire(), so
// that events arrive while the test thread renames and destroys inputs. The
// bursts are bounded: an unbounded storm would flood the test thread's queue.
class Storm
{
public:
    explicit Storm(std::function<void()> burst)
        // A std::thread, whose join the thread sanitizer sees as the end of
        // every access the thread made.
        : m_thread([this, burst] {
              for (;;) {
                  m_bursts.acquire();
                  if (m_stop.loadAcquire())
                      return;
                  burst();
              }
          })
    {}
    ~Storm()
    {
        m_stop.storeRelease(1);
        m_bursts.release();
        m_thread.join();
    }
    Storm(const Storm &) = delete;
    Storm &operator=(const Storm &) = delete;

    void fire() { m_bursts.release(); }

private:
    QSemaphore m_bursts;
    QAtomicInt m_stop{0};
    std::thread m_thread;
};

// Sets the name and returns once the set-up has completed.
template <class Input> bool setUp(Input &input, const QString &name)
{
    QSignalSpy done(&input, &Input::initComplete);
    input.setName(name);
    return done.count() > 0 || done.wait(10000);
}

template <class Input> std::unique_ptr<Input> createInput(const QString &name)
{
    auto input = std::make_unique<Input>();
    if (!setUp(*input, name))
        return nullptr;
    return input;
}

// Delivers `calls` reactions to GPI events as the waiter would: queued.
inline void queueEvents(QObject *input, int calls)
{
    for (int i = 0; i < calls; ++i)
        QMetaObject::invokeMethod(input, "OnEvent", Qt::QueuedConnection);
    QCoreApplication::processEvents();
}
