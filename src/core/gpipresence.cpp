// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "core/gpipresence.h"

#include "contract/gpiserverevent.h"
#include "core/gpilog.h"

#include <QMetaObject>

#include <algorithm>
#include <system_error>
#include <utility>

// Never destroyed: its thread, if objects still lack a server at exit, may
// still be waiting then.
GpiPresence &GpiPresence::instance()
{
    static GpiPresence *const presence = new GpiPresence;
    return *presence;
}

GpiPresence::GpiPresence() = default;

GpiPresence::~GpiPresence() = default;

void GpiPresence::reportCreation(HRESULT result)
{
    // Any success code counts as Present, S_FALSE included; the server is Missing only on a
    // failure code.
    const Server server = SUCCEEDED(result) ? Server::Present : Server::Missing;
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The code is compared as well as the state: a second failure with another code leaves
    // server() at Missing but changes errorString(), so the listeners must hear of it.
    if (server == m_server && result == m_result)
        return;
    m_server = server;
    m_result = result;
    // The next loss of the server then starts again from the short step, not from where the last
    // back-off had got to.
    if (server == Server::Present)
        m_stepMs = m_firstMs;
    notifyLocked();
}

GpiPresence::Server GpiPresence::server() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_server;
}

QString GpiPresence::errorString() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_server != Server::Missing)
        return QString();
    // HRESULT is signed and failures are negative; the cast makes them print as eight hex digits,
    // such as 0x80040154.
    return QStringLiteral("No GPI server could be created (CoCreateInstance: 0x%1).")
        .arg(quint32(m_result), 8, 16, QLatin1Char('0'));
}

void GpiPresence::track(QObject *object, bool noServer, bool failed)
{
    std::thread stopped;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto found = m_failed.find(object);
        if (found != m_failed.end()) {
            // The old entry is taken out before the new one goes in, so that m_lacking stays the
            // number of entries marked true. An object going from no server to another failure
            // takes it from 1 to 0 and stays in the map.
            m_lacking -= found->second ? 1 : 0;
            m_failed.erase(found);
        }
        if (failed) {
            m_failed.emplace(object, noServer);
            m_lacking += noServer ? 1 : 0;
        }
        stopped = updateThread();
    }
    // Joined only after the lock is gone: run() takes m_mutex once woken, so a join under it would
    // never return.
    if (stopped.joinable())
        stopped.join();
}

void GpiPresence::forget(QObject *object)
{
    track(object, false, false);
}

void GpiPresence::retryAll()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Queued, so no retry runs under the lock and calls back into track(). An object that calls
    // forget() before it goes is still there while this loop posts to it.
    for (const auto &failed : m_failed)
        QMetaObject::invokeMethod(failed.first, "retry", Qt::QueuedConnection);
}

bool GpiPresence::autoRetry() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_autoRetry;
}

void GpiPresence::setAutoRetry(bool on)
{
    std::thread stopped;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (on == m_autoRetry)
            return;
        m_autoRetry = on;
        notifyLocked();
        stopped = updateThread();
    }
    if (stopped.joinable())
        stopped.join();
}

bool GpiPresence::retrying() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop != nullptr;
}

void GpiPresence::setFirstRetryMs(int ms)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // A wait already under way keeps its old time-out, as run() reads the step only before each
    // wait.
    m_firstMs = m_stepMs = ms;
}

void GpiPresence::listen(QObject *listener, std::function<void()> refresh)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners[listener] = std::move(refresh);
}

void GpiPresence::unlisten(QObject *listener)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.erase(listener);
}

void GpiPresence::notifyLocked()
{
    // Dropped with the listener if it goes first.
    for (const auto &listener : m_listeners)
        QMetaObject::invokeMethod(listener.first, listener.second, Qt::QueuedConnection);
}

std::thread GpiPresence::updateThread()
{
    // m_stop is non-null just while a thread is wanted and running, so comparing the two tells
    // whether anything has to change.
    const bool wanted = m_autoRetry && m_lacking > 0 && !m_waitFailed;
    if (wanted == (m_stop != nullptr))
        return {};
    if (!wanted) {
        // Joined by the caller, outside the lock the thread may be waiting for.
        SetEvent(std::exchange(m_stop, nullptr));
        return std::move(m_thread);
    }
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // m_stop stays null here, so the next track() or change of autoRetry tries again.
    if (!stop || stop == INVALID_HANDLE_VALUE) {
        qCWarning(lcGpiEnumerator) << "Objects without a server are not retried on their own:"
                                   << "no event for their thread";
        return {};
    }
    // Opened here, so that a server registered from now on is seen.
    HANDLE registered = gpiserverevent::open();
    std::thread previous = std::move(m_thread);
    m_stop = stop;
    try {
        // The thread gets both handles by value and closes them itself, as m_stop may by then be
        // null or belong to its successor. Its first step blocks on m_mutex until the caller lets
        // go.
        m_thread = std::thread([this, stop, registered] { run(stop, registered); });
    } catch (const std::system_error &) {
        qCWarning(lcGpiEnumerator) << "Objects without a server are not retried on their own:"
                                   << "their thread did not start";
        if (registered)
            CloseHandle(registered);
        CloseHandle(stop);
        m_stop = nullptr;
    }
    return previous;
}

void GpiPresence::run(HANDLE stop, HANDLE registered)
{
    // The stop event comes first because the wait reports the lowest signalled index: with both
    // set, stopping wins.
    const HANDLE handles[] = {stop, registered};
    const DWORD count = registered ? 2 : 1;
    for (;;) {
        DWORD step = 0;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            step = DWORD(m_stepMs);
        }
        const DWORD woken = WaitForMultipleObjects(count, handles, FALSE, step);
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock: a stop seen here is one asked for.
        if (woken == WAIT_OBJECT_0 || WaitForSingleObject(stop, 0) == WAIT_OBJECT_0)
            break;
        if (woken == WAIT_OBJECT_0 + 1) {
            // Reset before the retries are posted, so a server registering during them sets it
            // again and ends the next wait at once.
            ResetEvent(registered);
            m_stepMs = m_firstMs;
        } else if (woken == WAIT_TIMEOUT) {
            // From 250 this gives 500, 1000 and so on up to 16000, then stays. The outer max keeps
            // a first step set above the bound: 20000 stays 20000 and does not fall to 16000.
            m_stepMs = std::max(m_stepMs, std::min(m_stepMs * 2, kMaxRetryMs));
        } else {
            qCWarning(lcGpiEnumerator)
                << "Objects without a server are no longer retried on their own: their wait failed";
            m_waitFailed = true;
            m_stop = nullptr;
            // No stop was asked for, so m_thread is still this very thread, which cannot join
            // itself; with m_stop null nobody else would.
            m_thread.detach();
            break;
        }
        for (const auto &failed : m_failed) {
            if (failed.second)
                QMetaObject::invokeMethod(failed.first, "retry", Qt::QueuedConnection);
        }
    }
    if (registered)
        CloseHandle(registered);
    // On either way out of the loop m_stop has already let go of this handle, under the lock.
    CloseHandle(stop);
}
