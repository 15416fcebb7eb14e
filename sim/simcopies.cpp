// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "simcopies.h"

#include "platform/win32.h"
#include "simlog.h"

#include <QByteArray>
#include <QCoreApplication>

#include <atomic>

namespace {

// Never freed: another copy may read it until the process ends.
std::atomic<const QByteArray *> g_servingFile{nullptr};

// Serialises the decisions of every copy in the process. A named event is the
// one lock that all copies share, whatever file each was loaded from; the pid
// keeps it within the process where names are session-wide.
class ClaimLock
{
public:
    ClaimLock()
    {
        const QString name =
            QStringLiteral("GPISimulator.claim.%1").arg(QCoreApplication::applicationPid());
        m_event = CreateEventW(nullptr, FALSE, TRUE, reinterpret_cast<LPCWSTR>(name.utf16()));
        if (m_event && WaitForSingleObject(m_event, INFINITE) != WAIT_OBJECT_0) {
            CloseHandle(m_event);
            m_event = nullptr;
        }
    }
    ~ClaimLock()
    {
        if (!m_event)
            return;
        SetEvent(m_event);
        CloseHandle(m_event);
    }
    ClaimLock(const ClaimLock &) = delete;
    ClaimLock &operator=(const ClaimLock &) = delete;

private:
    HANDLE m_event = nullptr;
};

} // namespace

const char *GpiSimulatorServingFile()
{
    const QByteArray *file = g_servingFile.load(std::memory_order_acquire);
    return file ? file->constData() : nullptr;
}

bool SimCopies::serves()
{
    static const bool serving = decide();
    return serving;
}

bool SimCopies::decide()
{
    const QString self = thisFile();
    const ClaimLock lock;
    const QStringList others = otherServingFiles();
    if (!others.isEmpty()) {
        qCWarning(lcSim).noquote()
            << QStringLiteral("two copies of the simulator in one process: %1 serves it, %2 is "
                              "refused")
                   .arg(others.first(), self);
        return false;
    }
    g_servingFile.store(new QByteArray(self.toUtf8()), std::memory_order_release);
    return true;
}
