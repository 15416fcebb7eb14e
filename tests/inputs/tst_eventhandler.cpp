// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "gpitestfixture.h"
#include "inputs/eventhandler.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <functional>

// The waiter against the platform layer's events. Most cases run Start() on
// the test thread: with the events set beforehand the outcome is fixed, and
// a direct connection to Event() can act between two waits.
class tst_EventHandler : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void metaObject();
    void stopBeforeStartEmitsNothing();
    void gpiEventIsServedBeforePendingStop();
    void autoResetEventSetTwiceGivesOneEvent();
    void secondEventIsServed();
    void failedWaitEndsTheLoop();
    void missingGpiEventReturnsAtOnce();
    void stopManyTimes();
    void workerThreadLifecycle();

private:
    static HANDLE autoResetEvent() { return CreateEventW(nullptr, FALSE, FALSE, nullptr); }
    // Runs the loop on this thread, `onEvent` acting after every Event().
    static int run(EventHandler &handler, const std::function<void(int)> &onEvent = {});

    GpiTestFixture m_fixture;
};

void tst_EventHandler::init()
{
    m_fixture.start(GpiTestFixture::Server::None);
}

void tst_EventHandler::cleanup()
{
    m_fixture.verifyNoLeaks();
}

int tst_EventHandler::run(EventHandler &handler, const std::function<void(int)> &onEvent)
{
    int events = 0;
    QObject::connect(
        &handler, &EventHandler::Event, &handler,
        [&] {
            ++events;
            if (onEvent)
                onEvent(events);
        },
        Qt::DirectConnection);
    handler.Start();
    return events;
}

void tst_EventHandler::metaObject()
{
    const QMetaObject &mo = EventHandler::staticMetaObject;
    QCOMPARE(mo.className(), "EventHandler");
    QCOMPARE(mo.propertyCount(), mo.propertyOffset());
    const struct
    {
        const char *signature;
        QMetaMethod::MethodType type;
    } expected[] = {{"Event()", QMetaMethod::Signal},
                    {"Start()", QMetaMethod::Slot},
                    {"Stop()", QMetaMethod::Slot},
                    {"OnEvent()", QMetaMethod::Slot}};
    QCOMPARE(mo.methodCount() - mo.methodOffset(), int(std::size(expected)));
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const QMetaMethod method = mo.method(mo.methodOffset() + i);
        QCOMPARE(method.methodSignature(), QByteArray(expected[i].signature));
        QCOMPARE(method.methodType(), expected[i].type);
        QCOMPARE(method.access(), QMetaMethod::Public);
    }
}

void tst_EventHandler::stopBeforeStartEmitsNothing()
{
    HANDLE gpi = autoResetEvent();
    {
        EventHandler handler(nullptr, gpi);
        handler.Stop();
        QCOMPARE(run(handler), 0);
    }
    CloseHandle(gpi);
}

void tst_EventHandler::gpiEventIsServedBeforePendingStop()
{
    HANDLE gpi = autoResetEvent();
    {
        EventHandler handler(nullptr, gpi);
        SetEvent(gpi);
        handler.Stop();
        QCOMPARE(run(handler), 1);
    }
    {
        // Signalled again in between: served again before the stop.
        EventHandler handler(nullptr, gpi);
        SetEvent(gpi);
        handler.Stop();
        QCOMPARE(run(handler,
                     [&](int events) {
                         if (events == 1)
                             SetEvent(gpi);
                     }),
                 2);
    }
    CloseHandle(gpi);
}

void tst_EventHandler::autoResetEventSetTwiceGivesOneEvent()
{
    HANDLE gpi = autoResetEvent();
    {
        EventHandler handler(nullptr, gpi);
        SetEvent(gpi);
        SetEvent(gpi);
        handler.Stop();
        QCOMPARE(run(handler), 1);
    }
    CloseHandle(gpi);
}

void tst_EventHandler::secondEventIsServed()
{
    HANDLE gpi = autoResetEvent();
    HANDLE second = autoResetEvent();
    {
        EventHandler handler(nullptr, gpi, second);
        SetEvent(second);
        // A stop already pending would win over the second event.
        QCOMPARE(run(handler, [&](int) { handler.Stop(); }), 1);
        QCOMPARE(WaitForSingleObject(second, 0), DWORD(WAIT_TIMEOUT));
    }
    CloseHandle(second);
    CloseHandle(gpi);
}

void tst_EventHandler::failedWaitEndsTheLoop()
{
    HANDLE gpi = autoResetEvent();
    EventHandler handler(nullptr, gpi);
    SetEvent(gpi);
    // Closed after the first event: the next wait fails and ends the loop
    // without any stop.
    QCOMPARE(run(handler, [&](int) { CloseHandle(gpi); }), 1);
}

void tst_EventHandler::missingGpiEventReturnsAtOnce()
{
    EventHandler handler(nullptr, nullptr);
    QCOMPARE(run(handler), 0);
}

void tst_EventHandler::stopManyTimes()
{
    HANDLE gpi = autoResetEvent();
    {
        EventHandler handler(nullptr, gpi);
        for (int i = 0; i < 5; ++i)
            handler.Stop();
        QCOMPARE(run(handler), 0);
        for (int i = 0; i < 5; ++i)
            handler.Stop();
        // The stop event is auto-reset: one pending stop, one ended loop.
        QCOMPARE(run(handler), 0);
    }
    CloseHandle(gpi);
}

// As the inputs use it: blocked in a worker thread, events queued to this
// thread, stopped from here, deleted in the worker thread as it finishes.
void tst_EventHandler::workerThreadLifecycle()
{
    HANDLE gpi = autoResetEvent();
    HANDLE second = autoResetEvent();
    QThread thread;
    QPointer<EventHandler> handler = new EventHandler(nullptr, gpi, second);
    handler->moveToThread(&thread);
    QObject receiver;
    int events = 0;
    connect(&thread, &QThread::started, handler, &EventHandler::Start);
    connect(&thread, &QThread::finished, handler, &QObject::deleteLater);
    connect(handler, &EventHandler::Event, &receiver, [&] {
        QCOMPARE(QThread::currentThread(), receiver.thread());
        ++events;
    });
    thread.start(QThread::HighestPriority);

    SetEvent(gpi);
    QTRY_COMPARE(events, 1);
    SetEvent(second);
    QTRY_COMPARE(events, 2);

    handler->Stop();
    thread.quit();
    QVERIFY(thread.wait());
    QVERIFY(handler.isNull());
    CloseHandle(second);
    CloseHandle(gpi);
}

QTEST_GUILESS_MAIN(tst_EventHandler)
#include "tst_eventhandler.moc"
