// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "platform/win32.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <thread>

// What the process knows of the GPI server, and the way back once a missing
// one is there. Each enumerator creation reports whether the server made one;
// each GPI object says while its status is a failed one. While any object
// has no server, one thread waits for the server's registered event (see
// contract/gpiserverevent.h) with a time-out that doubles up to a bound, and
// retries those objects on either: at once when a server registers in the
// process, otherwise on the back-off. While every object has a server it does
// nothing at all. Thread-safe; the retries run on each object's own thread.
class GpiPresence
{
public:
    enum class Server
    {
        Unknown,
        Present,
        Missing
    };

    static constexpr int kFirstRetryMs = 250;
    static constexpr int kMaxRetryMs = 16000;

    static GpiPresence &instance();

    // From an enumerator creation, on the pool: its result.
    void reportCreation(HRESULT result);
    Server server() const;
    // One sentence when the server is missing; empty otherwise.
    QString errorString() const;

    // An object's status, as CGPIBase::Status; `noServer` and `failed`
    // tell what it is. Called on the object's thread.
    void track(QObject *object, bool noServer, bool failed);
    void forget(QObject *object);

    // Retries every object whose status is a failed one.
    void retryAll();
    // Whether objects without a server are retried on their own (default).
    bool autoRetry() const;
    void setAutoRetry(bool on);

    // `refresh` is called (queued, on the listener's thread) after every
    // change of server(), errorString() and autoRetry().
    void listen(QObject *listener, std::function<void()> refresh);
    void unlisten(QObject *listener);

    // For tests: whether the thread runs, and the back-off's first step.
    bool retrying() const;
    void setFirstRetryMs(int ms);

private:
    GpiPresence();
    ~GpiPresence();
    void run(HANDLE stop, HANDLE registered);
    // Under m_mutex.
    void notifyLocked();
    // Starts or stops the thread as the objects need it; a stopped thread is
    // returned for the caller to join once the lock is released.
    std::thread updateThread();

    mutable std::mutex m_mutex;
    Server m_server = Server::Unknown;
    HRESULT m_result = S_OK;
    bool m_autoRetry = true;
    // Objects with a failed status, and whether they have no server.
    std::map<QObject *, bool> m_failed;
    std::map<QObject *, std::function<void()>> m_listeners;
    int m_lacking = 0;
    int m_firstMs = kFirstRetryMs;
    int m_stepMs = kFirstRetryMs;
    // The running thread and its stop event, set to stop it.
    std::thread m_thread;
    HANDLE m_stop = nullptr;
    // A wait failed: the thread is not started again.
    bool m_waitFailed = false;
};
