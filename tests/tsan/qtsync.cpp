// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Shows ThreadSanitizer the happens-before edges that Qt makes inside its own,
// uninstrumented code: QMutex waits on a futex the sanitizer cannot observe,
// a task reaches its pool thread through the pool's private queue, a queued
// call reaches its receiver through the event loop. Each function below takes
// over an out-of-line Qt function that the project's code (and the Qt header
// code compiled into it) calls, runs Qt's own through dlsym, and marks the
// edge. Calls within Qt's library are bound inside it and are not affected.
#include <QCoreApplication>
#include <QFutureInterfaceBase>
#include <QFutureWatcher>
#include <QMutex>
#include <QWaitCondition>

#include <dlfcn.h>

#include <mutex>

// Weak: a process without the sanitizer (ctest itself) has none.
extern "C" void __tsan_acquire(void *addr) __attribute__((weak));
extern "C" void __tsan_release(void *addr) __attribute__((weak));
extern "C" void __tsan_ignore_thread_begin() __attribute__((weak));
extern "C" void __tsan_ignore_thread_end() __attribute__((weak));

namespace {

// Qt's own definition of a function this library takes over.
template <class Function> Function qtFunction(const char *symbol)
{
    static_assert(sizeof(Function) == sizeof(void *));
    void *address = dlsym(RTLD_NEXT, symbol);
    if (!address)
        __builtin_trap();
    Function function;
    __builtin_memcpy(&function, &address, sizeof address);
    return function;
}

void acquire(const void *object)
{
    if (__tsan_acquire)
        __tsan_acquire(const_cast<void *>(object));
}

void release(const void *object)
{
    if (__tsan_release)
        __tsan_release(const_cast<void *>(object));
}

} // namespace

// Unlocking a mutex happens before the next lock of it.
void QMutex::lock() noexcept
{
    static const auto real = qtFunction<void (*)(QMutex *)>("_ZN6QMutex4lockEv");
    real(this);
    acquire(this);
}

bool QMutex::tryLock(int timeout) noexcept
{
    static const auto real = qtFunction<bool (*)(QMutex *, int)>("_ZN6QMutex7tryLockEi");
    const bool locked = real(this, timeout);
    if (locked)
        acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    static const auto real = qtFunction<void (*)(QMutex *)>("_ZN6QMutex6unlockEv");
    release(this);
    real(this);
}

// The contended paths of QBasicMutex's inline lock and unlock; their fast
// paths are atomics on the same address in instrumented code.
void QBasicMutex::lockInternal() noexcept
{
    static const auto real =
        qtFunction<void (*)(QBasicMutex *)>("_ZN11QBasicMutex12lockInternalEv");
    real(this);
    acquire(this);
}

bool QBasicMutex::lockInternal(int timeout) noexcept
{
    static const auto real =
        qtFunction<bool (*)(QBasicMutex *, int)>("_ZN11QBasicMutex12lockInternalEi");
    const bool locked = real(this, timeout);
    if (locked)
        acquire(this);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept
{
    static const auto real =
        qtFunction<void (*)(QBasicMutex *)>("_ZN11QBasicMutex14unlockInternalEv");
    release(this);
    real(this);
}

// A wait unlocks the mutex and locks it again before it returns.
bool QWaitCondition::wait(QMutex *lockedMutex, QDeadlineTimer deadline)
{
    static const auto real = qtFunction<bool (*)(QWaitCondition *, QMutex *, QDeadlineTimer)>(
        "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    release(lockedMutex);
    const bool woken = real(this, lockedMutex, deadline);
    acquire(lockedMutex);
    return woken;
}

bool QWaitCondition::wait(QMutex *lockedMutex, unsigned long time)
{
    static const auto real = qtFunction<bool (*)(QWaitCondition *, QMutex *, unsigned long)>(
        "_ZN14QWaitCondition4waitEP6QMutexm");
    release(lockedMutex);
    const bool woken = real(this, lockedMutex, time);
    acquire(lockedMutex);
    return woken;
}

// Queuing a task happens before it runs: QtConcurrent's task sets itself as
// its future's runnable just before it is queued, and asks whether it was
// cancelled first thing when it runs.
void QFutureInterfaceBase::setRunnable(QRunnable *runnable)
{
    static const auto real = qtFunction<void (*)(QFutureInterfaceBase *, QRunnable *)>(
        "_ZN20QFutureInterfaceBase11setRunnableEP9QRunnable");
    release(this);
    real(this, runnable);
}

bool QFutureInterfaceBase::isCanceled() const
{
    static const auto real = qtFunction<bool (*)(const QFutureInterfaceBase *)>(
        "_ZNK20QFutureInterfaceBase10isCanceledEv");
    acquire(this);
    return real(this);
}

// A task's work happens before whatever learns that it finished. All copies
// of a future share one state, and with it one mutex.
void QFutureInterfaceBase::reportFinished()
{
    static const auto real =
        qtFunction<void (*)(QFutureInterfaceBase *)>("_ZN20QFutureInterfaceBase14reportFinishedEv");
    release(mutex());
    real(this);
}

bool QFutureInterfaceBase::isFinished() const
{
    static const auto real = qtFunction<bool (*)(const QFutureInterfaceBase *)>(
        "_ZNK20QFutureInterfaceBase10isFinishedEv");
    const bool finished = real(this);
    if (finished)
        acquire(mutex());
    return finished;
}

void QFutureInterfaceBase::waitForFinished()
{
    static const auto real = qtFunction<void (*)(QFutureInterfaceBase *)>(
        "_ZN20QFutureInterfaceBase15waitForFinishedEv");
    real(this);
    acquire(mutex());
}

bool QFutureInterfaceBase::isRunning() const
{
    static const auto real = qtFunction<bool (*)(const QFutureInterfaceBase *)>(
        "_ZNK20QFutureInterfaceBase9isRunningEv");
    const bool running = real(this);
    if (!running)
        acquire(mutex());
    return running;
}

bool QFutureWatcherBase::isFinished() const
{
    static const auto real =
        qtFunction<bool (*)(const QFutureWatcherBase *)>("_ZNK18QFutureWatcherBase10isFinishedEv");
    const bool finished = real(this);
    if (finished)
        acquire(futureInterface().mutex());
    return finished;
}

bool QFutureWatcherBase::isRunning() const
{
    static const auto real =
        qtFunction<bool (*)(const QFutureWatcherBase *)>("_ZNK18QFutureWatcherBase9isRunningEv");
    const bool running = real(this);
    if (!running)
        acquire(futureInterface().mutex());
    return running;
}

// The typed results are freed by whichever copy of the future drops their
// count to zero; taking turns orders every drop after the ones before it.
bool QFutureInterfaceBase::derefT() const
{
    static const auto real =
        qtFunction<bool (*)(const QFutureInterfaceBase *)>("_ZNK20QFutureInterfaceBase6derefTEv");
    static std::mutex turns;
    std::lock_guard<std::mutex> lock(turns);
    return real(this);
}

// A call or an event posted to an object happens before its delivery, which
// passes QObject::event() of the receiver: reached through the receiver's own
// vtable, so for the project's objects it comes here. A queued call's event
// is Qt's own, made inside Qt's code after the hand-over is marked, and freed
// on the receiver's thread; its making is left out, so that the sanitizer
// does not take the freeing for a race. The project's code runs in a queued
// call only once it is delivered.
bool QMetaObject::invokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot,
                                   Qt::ConnectionType type, void *ret)
{
    static const auto real =
        qtFunction<bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *)>(
            "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14"
            "ConnectionTypeEPv");
    release(object);
    const bool queued = type == Qt::QueuedConnection && __tsan_ignore_thread_begin;
    if (queued)
        __tsan_ignore_thread_begin();
    const bool invoked = real(object, slot, type, ret);
    if (queued)
        __tsan_ignore_thread_end();
    return invoked;
}

void QCoreApplication::postEvent(QObject *receiver, QEvent *event, int priority)
{
    static const auto real = qtFunction<void (*)(QObject *, QEvent *, int)>(
        "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    release(receiver);
    real(receiver, event, priority);
}

// A signal emitted to an object of another thread posts Qt's own event,
// which Qt's code makes, queues and later frees, growing the receiving
// thread's queue of posted events on the way. The receivers are Qt's private
// knowledge, so the emission is marked on one mark that every delivery takes:
// marked once the emission returns, which is long before the receiving thread
// has woken up for the event.
namespace {
char g_emitted;
}

void QMetaObject::activate(QObject *sender, const QMetaObject *meta, int index, void **arguments)
{
    static const auto real = qtFunction<void (*)(QObject *, const QMetaObject *, int, void **)>(
        "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    real(sender, meta, index, arguments);
    release(&g_emitted);
}

bool QObject::event(QEvent *event)
{
    static const auto real =
        qtFunction<bool (*)(QObject *, QEvent *)>("_ZN7QObject5eventEP6QEvent");
    acquire(this);
    acquire(&g_emitted);
    return real(this, event);
}

// Destroying an object frees the calls and events still posted to it, the
// project's slot objects among them, in the destructor instead of at their
// delivery: their posting happens before that too. Taken over by its symbol,
// QObject's base-object destructor, which every destructor of a project class
// derived from QObject calls.
extern "C" void gpiQObjectDestructor(QObject *object) __asm__("_ZN7QObjectD2Ev");
extern "C" void gpiQObjectDestructor(QObject *object)
{
    static const auto real = qtFunction<void (*)(QObject *)>("_ZN7QObjectD2Ev");
    acquire(object);
    real(object);
}

// A future's shared state is freed by whichever copy drops the last reference,
// after the other copies, in their destructors, cleared their typed results:
// taking turns orders every release after the ones before it. A QFuture<void>
// holds its copy as a complete object, destroyed through the other symbol.
namespace {
std::mutex g_futureTurns;
}

extern "C" void
gpiFutureInterfaceDestructor(QFutureInterfaceBase *future) __asm__("_ZN20QFutureInterfaceBaseD2Ev");
extern "C" void gpiFutureInterfaceDestructor(QFutureInterfaceBase *future)
{
    static const auto real =
        qtFunction<void (*)(QFutureInterfaceBase *)>("_ZN20QFutureInterfaceBaseD2Ev");
    std::lock_guard<std::mutex> lock(g_futureTurns);
    real(future);
}

extern "C" void gpiFutureInterfaceCompleteDestructor(QFutureInterfaceBase *future) __asm__(
    "_ZN20QFutureInterfaceBaseD1Ev");
extern "C" void gpiFutureInterfaceCompleteDestructor(QFutureInterfaceBase *future)
{
    static const auto real =
        qtFunction<void (*)(QFutureInterfaceBase *)>("_ZN20QFutureInterfaceBaseD1Ev");
    std::lock_guard<std::mutex> lock(g_futureTurns);
    real(future);
}
