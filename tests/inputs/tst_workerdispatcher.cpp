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
    void deliversPostedCallsAndQuits();
    void sleepsWhileNothingIsPosted();
    void aQuitBeforeTheLoopRunsIsNotLost();
};

namespace {

// A started thread on the dispatcher, with an object living in it.
struct Worker
{
    Worker()
    {
        thread.setEventDispatcher(dispatcher);
        context.moveToThread(&thread);
        thread.start();
    }
    ~Worker()
    {
        thread.quit();
        thread.wait();
    }

    QThread thread;
    WorkerDispatcher *dispatcher = new WorkerDispatcher; // the thread owns it
    QObject context;
};

} // namespace

void tst_WorkerDispatcher::deliversPostedCallsAndQuits()
{
    std::atomic<int> calls{0};
    std::atomic<bool> inThread{true};
    {
        Worker worker;
        for (int i = 0; i < 100; ++i) {
            QMetaObject::invokeMethod(
                &worker.context,
                [&] {
                    inThread = inThread && QThread::currentThread() == &worker.thread;
                    ++calls;
                },
                Qt::QueuedConnection);
        }
        QTRY_COMPARE(calls.load(), 100);
        worker.thread.quit();
        QVERIFY(worker.thread.wait(10000));
    }
    QVERIFY(inThread);
}

void tst_WorkerDispatcher::sleepsWhileNothingIsPosted()
{
    Worker worker;
    std::atomic<int> wakeUps{0};
    connect(
        worker.dispatcher, &QAbstractEventDispatcher::awake, worker.dispatcher, [&] { ++wakeUps; },
        Qt::DirectConnection);
    std::atomic<bool> ran{false};
    QMetaObject::invokeMethod(
        &worker.context, [&] { ran = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(ran.load());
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
