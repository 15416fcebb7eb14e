// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "inputs/gpievents.h"

#include "core/gpilog.h"
#include "inputs/eventregistry.h"

#include <atomic>
#include <utility>

namespace {

// Opens a GPI's named events and pairs their handles with a Watch that notes wake-ups reported
// through the registry. open builds the object, and endWatch reads the note and drops it. Moving
// hands over the handles and the Watch and leaves null handles behind, so that close, run by the
// destructor and by move assignment, closes each handle once.
HANDLE openEvent(const QString &gpi, const QString &name)
{
    if (name.isNull())
        return nullptr;
    // utf16() is terminated, whatever the server's string was.
    HANDLE handle = OpenEventW(SYNCHRONIZE, TRUE, reinterpret_cast<LPCWSTR>(name.utf16()));
    if (handle == INVALID_HANDLE_VALUE)
        handle = nullptr;
    if (!handle) {
        qCWarning(lcGpiEnumerator) << "Cannot open the event" << name << "of the GPI" << gpi;
        GpiOutcome::eventNotOpened(name);
    }
    return handle;
}

} // namespace

// A listener of the registry that only notes a wake-up, from any thread.
class GpiEvents::Watch
{
public:
    explicit Watch(const QStringList &names)
    {
        EventRegistry::instance().add(this, names, [this] { m_woke.store(true); });
    }
    // Waits through the registry's mutex for a running reaction, which writes m_woke through the
    // captured this.
    ~Watch() { EventRegistry::instance().remove(this); }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    bool woke() const { return m_woke.load(); }

private:
    std::atomic<bool> m_woke{false};
};

GpiEvents::GpiEvents() = default;

GpiEvents::~GpiEvents()
{
    close();
}

// Only the pointer to the Watch moves: the registry knows the Watch by its address, which must not
// change.
GpiEvents::GpiEvents(GpiEvents &&other) noexcept
    : m_first(std::exchange(other.m_first, nullptr)),
      m_second(std::exchange(other.m_second, nullptr)), m_gpi(std::move(other.m_gpi)),
      m_firstName(std::move(other.m_firstName)), m_secondName(std::move(other.m_secondName)),
      m_watch(std::move(other.m_watch))
{}

GpiEvents &GpiEvents::operator=(GpiEvents &&other) noexcept
{
    if (this != &other) {
        // Must come first, as the lines below overwrite the old handles.
        close();
        m_first = std::exchange(other.m_first, nullptr);
        m_second = std::exchange(other.m_second, nullptr);
        m_gpi = std::move(other.m_gpi);
        m_firstName = std::move(other.m_firstName);
        m_secondName = std::move(other.m_secondName);
        m_watch = std::move(other.m_watch);
    }
    return *this;
}

GpiEvents GpiEvents::open(const QString &gpi, const QString &first, const QString &second)
{
    GpiEvents events;
    events.m_gpi = gpi;
    events.m_first = openEvent(gpi, first);
    if (events.m_first)
        events.m_firstName = first;
    events.m_second = openEvent(gpi, second);
    if (events.m_second)
        events.m_secondName = second;
    // Comes after both opens, so that only opened names are registered: if the first opens and the
    // second fails, names() holds just the first.
    if (events.m_first || events.m_second)
        events.m_watch = std::make_unique<Watch>(events.names());
    return events;
}

bool GpiEvents::endWatch()
{
    // Read before the reset destroys the note; a second call finds no Watch and returns false.
    const bool woke = m_watch && m_watch->woke();
    m_watch.reset();
    return woke;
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
    m_watch.reset();
    if (m_first)
        CloseHandle(m_first);
    if (m_second)
        CloseHandle(m_second);
    // Nulled so that a repeated close does not close the handles again.
    m_first = m_second = nullptr;
}
