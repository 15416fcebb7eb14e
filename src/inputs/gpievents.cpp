// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/gpievents.h"

#include "core/gpibase.h"

#include <utility>

namespace {

HANDLE openEvent(const QString &gpi, const QString &name)
{
    if (name.isNull())
        return nullptr;
    // utf16() is terminated, whatever the server's string was.
    HANDLE handle = OpenEventW(SYNCHRONIZE, TRUE, reinterpret_cast<LPCWSTR>(name.utf16()));
    if (handle == INVALID_HANDLE_VALUE)
        handle = nullptr;
    if (!handle)
        qCWarning(lcGpiEnumerator) << "Cannot open the event" << name << "of the GPI" << gpi;
    return handle;
}

} // namespace

GpiEvents::~GpiEvents()
{
    close();
}

GpiEvents::GpiEvents(GpiEvents &&other) noexcept
    : m_first(std::exchange(other.m_first, nullptr)),
      m_second(std::exchange(other.m_second, nullptr)), m_firstName(std::move(other.m_firstName)),
      m_secondName(std::move(other.m_secondName))
{}

GpiEvents &GpiEvents::operator=(GpiEvents &&other) noexcept
{
    if (this != &other) {
        close();
        m_first = std::exchange(other.m_first, nullptr);
        m_second = std::exchange(other.m_second, nullptr);
        m_firstName = std::move(other.m_firstName);
        m_secondName = std::move(other.m_secondName);
    }
    return *this;
}

GpiEvents GpiEvents::open(const QString &gpi, const QString &first, const QString &second)
{
    GpiEvents events;
    events.m_first = openEvent(gpi, first);
    if (events.m_first)
        events.m_firstName = first;
    events.m_second = openEvent(gpi, second);
    if (events.m_second)
        events.m_secondName = second;
    return events;
}

QStringList GpiEvents::names() const
{
    QStringList names;
    if (m_first)
        names.append(m_firstName);
    if (m_second)
        names.append(m_secondName);
    return names;
}

void GpiEvents::close()
{
    if (m_first)
        CloseHandle(m_first);
    if (m_second)
        CloseHandle(m_second);
    m_first = m_second = nullptr;
}
