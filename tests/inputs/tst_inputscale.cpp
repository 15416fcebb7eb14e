// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputhelpers.h"

#include "core/gpipool.h"
#include "inputs/inputbool.h"

#include <QDir>

#include <sys/resource.h>

#include <vector>

// A console's worth of inputs under the descriptor limit most systems start
// a process with: the worker threads must hold no descriptor of their own.
class tst_InputScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { m_fixture.start(); }
    void cleanup() { m_fixture.verifyNoLeaks(); }

    void inputsBeyondTheDescriptorLimit();

private:
    GpiTestFixture m_fixture;
};

namespace {

// Any count above the limit of 1,024 shows that no input holds a descriptor.
#if defined(__SANITIZE_THREAD__)
// The thread sanitizer follows at most 8,128 threads at a time, and the
// fewer it follows, the longer the history it keeps of each.
constexpr int kInputs = 1100;
#else
constexpr int kInputs = 10000;
#endif

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot).size());
}

QString gpiName(int i)
{
    return QStringLiteral("Scale.%1").arg(i);
}

} // namespace

void tst_InputScale::initTestCase()
{
    quietCreationLog();
    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 1024)
        limit.rlim_cur = 1024;
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0);
}

void tst_InputScale::inputsBeyondTheDescriptorLimit()
{
    const int count = kInputs;
    for (int i = 0; i < count; ++i)
        m_fixture.server().addGpi(gpiName(i), GPIT_InputBool);
    const int descriptorsBefore = openDescriptors();

    std::vector<std::unique_ptr<CGPIInputBool>> inputs;
    int completed = 0;
    for (int i = 0; i < count; ++i) {
        inputs.push_back(std::make_unique<CGPIInputBool>());
        connect(inputs.back().get(), &CGPIBase::initComplete, this, [&completed] { ++completed; });
        inputs.back()->setName(gpiName(i));
    }
    QTRY_COMPARE_WITH_TIMEOUT(completed, count, 120000);
    // Two GPI events and a stop event per input, each waited on in its thread.
    QCOMPARE(m_fixture.heldHandles(), 3L * count);
    // A few for the test itself, and one for each pool thread's dispatcher.
    const int allowed = 16 + GpiPool::pool()->maxThreadCount();
    QVERIFY2(openDescriptors() - descriptorsBefore < allowed,
             qPrintable(QStringLiteral("%1 descriptors open, %2 before the inputs")
                            .arg(openDescriptors())
                            .arg(descriptorsBefore)));

    // The first and the last input still follow their GPIs.
    for (const int i : {0, count - 1}) {
        QSignalSpy changed(inputs[size_t(i)].get(), &CGPIInputTypeBase::stateChanged);
        m_fixture.server().toggle(gpiName(i));
        QVERIFY(changed.wait(10000));
        QCOMPARE(inputs[size_t(i)]->state(), 1);
    }
    inputs.clear();
}

QTEST_GUILESS_MAIN(tst_InputScale)
#include "tst_inputscale.moc"
