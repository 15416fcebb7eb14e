// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// A burst of transitions on one GPIInputBool, as fast as the server makes them:
// the state the input ends in, the OnEvent() calls it took, the time until it
// had caught up, and how many Event()s stood queued at the most.
#include "benchinput.h"
#include "benchoptions.h"
#include "benchreport.h"
#include "countdown.h"
#include "latencyprobe.h"
#include "processstats.h"

#include "fakegpiserver.h"
#include "inputs/inputbool.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>
#include <vector>

namespace {

const QString kInput = QStringLiteral("bench.burst");

// The input, with the count of events posted to it and not yet delivered
// (QObjectData keeps it; QObject's d_ptr is open to subclasses).
class WatchedInput : public CGPIInputBool
{
public:
    int queuedEvents() const { return d_ptr->postedEvents; }
};

// Sees every queued call delivered to the input, before and after it runs.
class BurstApplication : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!watched || receiver != watched || event->type() != QEvent::MetaCall)
            return QCoreApplication::notify(receiver, event);
        const long started = deliveriesStarted.load() + 1;
        // This one and those still behind it.
        peakQueued = std::max(peakQueued, long(watched->queuedEvents()) + 1);
        deliveriesStarted.store(started);
        const bool result = QCoreApplication::notify(receiver, event);
        doneNs.push_back(benchNowNs());
        checkSettled();
        return result;
    }

    // Once the server has finished and the delivery that settles has run.
    void checkSettled()
    {
        const long settle = settleDelivery.load();
        if (serverDone && long(doneNs.size()) >= settle) {
            settledNs = doneNs[size_t(settle - 1)];
            settled = true;
            loop->quit();
        }
    }

    WatchedInput *watched = nullptr;
    QEventLoop *loop = nullptr;
    std::atomic<long> deliveriesStarted{0};
    // When each delivery had run.
    std::vector<long long> doneNs;
    long peakQueued = 0;
    // The first delivery that began after the server's last change: once it
    // has run, the input has read the final counters.
    std::atomic<long> settleDelivery{LONG_MAX};
    bool serverDone = false;
    long long settledNs = 0;
    bool settled = false;
};

} // namespace

int main(int argc, char **argv)
{
    BurstApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("GPIEnumerator.debug=false"));
    BenchReport report(QStringLiteral("burst"), options.smoke());
    const int transitions = options.count(100000, 1000);

    FakeGpiServer server;
    server.addGpi(kInput, GPIT_InputBool);
    BenchInput line(server, kInput);

    WatchedInput input;
    Countdown created(1);
    QObject::connect(&input, &CGPIBase::initComplete, [&] { created.tick(); });
    long stateChanges = 0;
    QObject::connect(&input, &CGPIInputTypeBase::stateChanged, [&] { ++stateChanges; });
    input.setName(kInput);
    if (!line.isOpen() || !created.wait()) {
        report.fail(QStringLiteral("the input's set-up did not complete"));
        return report.finish(options.out());
    }
    server.clearCalls();

    QEventLoop loop;
    app.doneNs.reserve(size_t(transitions) + 16);
    app.watched = &input;
    app.loop = &loop;
    const double rssBefore = ProcessStats::rssKiB();

    const long long startNs = benchNowNs();
    long long serverDoneNs = 0;
    std::thread serverThread([&] {
        for (int i = 0; i < transitions - 1; ++i)
            BenchInput::announce(line.flip());
        // The last change, then the count of deliveries begun so far: any
        // delivery after it reads the final counters, and the event set next
        // guarantees that one comes.
        const HANDLE last = line.flip();
        app.settleDelivery.store(app.deliveriesStarted.load() + 1);
        BenchInput::announce(last);
        serverDoneNs = benchNowNs();
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                app.serverDone = true;
                app.checkSettled();
            },
            Qt::QueuedConnection);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
    watchdog.start(120000);
    loop.exec();
    serverThread.join();
    const double rssAfter = ProcessStats::rssKiB();
    app.watched = nullptr;

    if (!app.settled) {
        report.fail(QStringLiteral("the input did not catch up with the burst"));
        return report.finish(options.out());
    }

    const bool correct = input.state() == line.state() && input.state() == server.gpi(kInput).state;
    const QJsonObject details{{QStringLiteral("transitions"), transitions},
                              {QStringLiteral("onEventCalls"), double(app.doneNs.size())},
                              {QStringLiteral("stateChanges"), double(stateChanges)},
                              {QStringLiteral("serverMs"), double(serverDoneNs - startNs) / 1e6},
                              {QStringLiteral("rssGrowthKiB"), rssAfter - rssBefore}};
    report.add({QStringLiteral("burst: final state equals the server's"), correct ? 1.0 : 0.0,
                QString(), QString(), NAN, BenchReport::value(BenchReport::Op::Equal, 1.0),
                details});
    report.add({QStringLiteral("burst: OnEvent() calls until settled"),
                double(app.settleDelivery.load()),
                QString(),
                QStringLiteral("transitions"),
                double(transitions),
                BenchReport::none(),
                {}});
    report.add({QStringLiteral("burst: time to settle"),
                double(app.settledNs - startNs) / 1e6,
                QStringLiteral("ms"),
                QStringLiteral("server's time for the burst"),
                double(serverDoneNs - startNs) / 1e6,
                BenchReport::none(),
                {}});
    report.add({QStringLiteral("burst: peak of queued events"),
                double(app.peakQueued),
                QString(),
                QStringLiteral("transitions"),
                double(transitions),
                BenchReport::value(BenchReport::Op::AtMost, 1.0),
                {}});
    return report.finish(options.out());
}
