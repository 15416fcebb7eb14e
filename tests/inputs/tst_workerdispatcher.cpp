// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/workerdispatcher.h"

#include <QThread>
#include <QtTest>

#include <atomic>

// The worker threads' dispatcher: it delivers what is posted to the thread,
// sleeps while nothing is, and lets the thread quit.
class tst_WorkerDispatcher : public QObject
{
    Q_OBJECT

private slots:
    void deliversPostedEventsAndQuits();
    void sleepsWhileNothingIsPosted();
    void aQuitBeforeTheLoopRunsIsNotLost();
};

namespace {

// Counts the events delivered to it and whether each came in its own thread.
// Posted events rather than queued functors: the sanitizer's view of Qt's
// hand-overs (tests/tsan) follows those through postEvent() and event().
class Context : public QObject
{
public:
    std::atomic<int> delivered{0};
    std::atomic<bool> inThread{true};

    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

protected:
    void customEvent(QEvent *) override
    {
        if (QThread::currentThread() != thread())
            inThread = false;
        ++delivered;
    }
};

// A thread on the dispatcher, with an object living in it.
struct Worker
{
    Worker()
    {
        thread.setEventDispatcher(dispatcher);
        context.moveToThread(&thread);
    }
    ~Worker()
    {
        thread.quit();
        thread.wait();
    }

    QThread thread;
    WorkerDispatcher *dispatcher = new WorkerDispatcher; // the thread owns it
    Context context;
};

} // namespace

void tst_WorkerDispatcher::deliversPostedEventsAndQuits()
{
    Worker worker;
    worker.thread.start();
    for (int i = 0; i < 100; ++i)
        worker.context.post();
    QTRY_COMPARE(worker.context.delivered.load(), 100);
    QVERIFY(worker.context.inThread);
    worker.thread.quit();
    QVERIFY(worker.thread.wait(10000));
}

void tst_WorkerDispatcher::sleepsWhileNothingIsPosted()
{
    Worker worker;
    std::atomic<int> wakeUps{0};
    connect(
        worker.dispatcher, &QAbstractEventDispatcher::awake, worker.dispatcher, [&] { ++wakeUps; },
        Qt::DirectConnection);
    worker.thread.start();
    worker.context.post();
    QTRY_COMPARE(worker.context.delivered.load(), 1);
    const int before = wakeUps;
    // A loop that spun instead of blocking would wake thousands of times.
    QTest::qWait(200);
    QVERIFY2(wakeUps - before <= 2, qPrintable(QString::number(wakeUps - before)));
}

void tst_WorkerDispatcher::aQuitBeforeTheLoopRunsIsNotLost()
{
    for (int i = 0; i < 200; ++i) {
        QThread thread;
        thread.setEventDispatcher(new WorkerDispatcher);
        thread.start();
        thread.quit();
        QVERIFY(thread.wait(10000));
    }
}

QTEST_GUILESS_MAIN(tst_WorkerDispatcher)
#include "tst_workerdispatcher.moc"
