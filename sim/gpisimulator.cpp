// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "gpisimulator.h"

#include "contract/gpitype.h"
#include "simcomobject.h"
#include "simcopies.h"
#include "simlog.h"
#include "simserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

// Plays the hardware behind the simulated GPIs: it loads a configuration into the SimServer, then
// changes or reads single GPIs by name. The control calls go through changeGpi() and the queries
// for one GPI through readGpi(), which both look the name up under the server's lock. A change
// gathers the names it touched and hands them to the server once the lock is free; the callback
// given to the server at construction turns them into changed() signals. The GPI set and the error
// text are replaced together under that same lock.
Q_LOGGING_CATEGORY(lcSim, "GPISimulator")

namespace {

// A configuration is a few kilobytes; this keeps a path such as /dev/zero from
// eating the memory.
constexpr qint64 kMaxConfigBytes = 4 * 1024 * 1024;

GpiSimConfig::Result load(const QString &path)
{
    if (path.isEmpty())
        return GpiSimConfig::parse(GpiSimConfig::builtinText());
    QFile file(path);
    GpiSimConfig::Result result;
    // Opening a FIFO would wait for a writer, a device might never end.
    const QFileInfo info(path);
    // A missing path passes this test on purpose: open() then fails and supplies the system's own
    // reason.
    if (info.exists() && !info.isFile()) {
        result.error = QStringLiteral("not a regular file");
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("cannot read the file: ") + file.errorString();
        return result;
    }
    // One byte more than allowed is asked for, so that an oversized file shows: 4194304 bytes are
    // still parsed, while 4194305 are refused without reading the rest.
    const QByteArray text = file.read(kMaxConfigBytes + 1);
    if (text.size() > kMaxConfigBytes)
        result.error = QStringLiteral("the file is larger than %1 bytes").arg(kMaxConfigBytes);
    else if (file.error() != QFileDevice::NoError)
        result.error = QStringLiteral("cannot read the file: ") + file.errorString();
    else
        result = GpiSimConfig::parse(text);
    return result;
}

// One line, whatever a path or a quoted field name holds.
QString oneLine(QString text)
{
    // Works on the by-value copy and keeps the length: a line feed between two words becomes one
    // space.
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return text;
}

// Changes one GPI of an accepted type under the lock; notifies after it.
template <class Accept, class Change>
bool changeGpi(SimServer &server, const QString &name, Accept accept, Change change)
{
    // Declared outside the locked block because the names must outlive the lock.
    QStringList changed;
    {
        const auto lock = server.lock();
        const std::shared_ptr<SimGpi> gpi = server.find(name);
        // The type is tested under the same lock as the lookup, before anything is modified, so a
        // refused call leaves the GPI as it was and notifies nobody.
        if (!gpi || !accept(gpi->definition.type))
            return false;
        change(*gpi, changed);
    }
    // A directly connected slot runs inside this call and may query the simulator, which takes the
    // lock again. The result is true for any accepted GPI, whether or not names were gathered.
    server.notify(changed);
    return true;
}

// The result is returned by value and built before the lock goes, so callers hold a copy that
// later changes cannot touch. The fallback serves an unknown name and is also passed to the
// reader, which returns it for a GPI of the wrong kind.
template <class T, class Read>
T readGpi(const SimServer &server, const QString &name, T fallback, Read read)
{
    const auto lock = server.lock();
    const std::shared_ptr<SimGpi> gpi = server.find(name);
    return gpi ? read(*gpi, fallback) : fallback;
}

} // namespace

// The first caller runs the constructor, configuration load included, while other threads calling
// at that time wait for the static to be initialised. Nothing the constructor runs may therefore
// call instance() itself.
GpiSimulator *GpiSimulator::instance()
{
    // Never destroyed: on Windows static destructors run while the library
    // detaches at process exit, after the pulse thread was killed, and its
    // join would then wait for ever.
    static GpiSimulator *const simulator = new GpiSimulator;
    return simulator;
}

GpiSimulator::GpiSimulator()
    : m_server(std::make_unique<SimServer>([this](const QStringList &names) {
          for (const QString &name : names)
              emit changed(name);
      }))
{
    // The first user may be a thread-pool thread; signals are better owned by
    // the application's thread, which outlives it.
    if (QCoreApplication *app = QCoreApplication::instance())
        moveToThread(app->thread());
    // Whoever plays the hardware of a refused copy is told so.
    SimCopies::serves();
    // An unset variable gives an empty path, hence the built-in set. The configured() signal of
    // this first load reaches nobody, as nothing can be connected yet; a failure is still found
    // through configError().
    configure(qEnvironmentVariable("GPISIM_CONFIG"));
}

GpiSimulator::~GpiSimulator()
{
    // No pulse may end, and emit, while this object is being torn down.
    m_server->stop();
}

bool GpiSimulator::configure(const QString &path)
{
    // Read and parsed before the lock is taken, so a slow disk does not hold up other threads
    // using the GPIs.
    const GpiSimConfig::Result result = load(path);
    QString error;
    if (!result.ok()) {
        error = oneLine(path + QStringLiteral(": ") + result.error);
        qCWarning(lcSim).noquote() << error + QStringLiteral("; serving no GPIs");
    }
    {
        const auto lock = m_server->lock();
        // After an error the list is empty, so the previous GPIs go as well. Setting m_error under
        // the same lock means that whoever sees the new set also finds the error text belonging to
        // it.
        m_server->replace(result.gpis);
        m_error = error;
    }
    // Emitted with the lock released, after failures too, since the set has changed either way.
    emit configured();
    return result.ok();
}

QString GpiSimulator::configError() const
{
    const auto lock = m_server->lock();
    return m_error;
}

QStringList GpiSimulator::gpiNames(unsigned int typeMask) const
{
    QStringList names;
    // Held across the whole loop: count() and at() must speak of the same set, which configure()
    // may replace from another thread.
    const auto lock = m_server->lock();
    for (int i = 0; i < m_server->count(); ++i) {
        const std::shared_ptr<SimGpi> gpi = m_server->at(i);
        // A mask of 5 (binary 101) picks types 0 and 2. The default 0x1FFF covers types 0 to 12,
        // so a type numbered 13 or more would need a wider default.
        if (typeMask & (1u << gpi->definition.type))
            names << gpi->definition.name;
    }
    return names;
}

GpiDefinition GpiSimulator::definition(const QString &name) const
{
    return readGpi(*m_server, name, GpiDefinition(),
                   [](const SimGpi &gpi, const GpiDefinition &) { return gpi.definition; });
}

bool GpiSimulator::press(const QString &name)
{
    return changeGpi(
        *m_server, name, [](int type) { return type == GPIT_InputBool; },
        [](SimGpi &gpi, QStringList &changed) { gpi.setInputState(true, changed); });
}

bool GpiSimulator::release(const QString &name)
{
    return changeGpi(
        *m_server, name, [](int type) { return type == GPIT_InputBool; },
        [](SimGpi &gpi, QStringList &changed) { gpi.setInputState(false, changed); });
}

bool GpiSimulator::toggle(const QString &name)
{
    // Reading the old state and setting its opposite happen under one lock, so two simultaneous
    // toggles cannot both start from the same state.
    return changeGpi(
        *m_server, name, [](int type) { return type == GPIT_InputBool; },
        [](SimGpi &gpi, QStringList &changed) { gpi.setInputState(gpi.state == 0, changed); });
}

bool GpiSimulator::moveFader(const QString &name, int raw)
{
    return changeGpi(
        *m_server, name, [](int type) { return type == GPIT_InputHandle; },
        [raw](SimGpi &gpi, QStringList &changed) { gpi.setRaw(raw, changed); });
}

bool GpiSimulator::turnWheel(const QString &name, int steps)
{
    return changeGpi(
        *m_server, name, [](int type) { return type == GPIT_InputWheel; },
        [steps](SimGpi &gpi, QStringList &changed) { gpi.turn(steps, changed); });
}

bool GpiSimulator::setSensor(const QString &name, double reading)
{
    return changeGpi(
        *m_server, name, [](int type) { return type == GPIT_Sensor; },
        [reading](SimGpi &gpi, QStringList &changed) { gpi.setReading(reading, changed); });
}

int GpiSimulator::state(const QString &name) const
{
    return readGpi(*m_server, name, 0, [](const SimGpi &gpi, int fallback) {
        const int type = gpi.definition.type;
        // The condition groups as (switch or synchro) ? state : fallback.
        return gpiIsSwitch(type) || gpiIsSynchro(type) ? gpi.state : fallback;
    });
}

int GpiSimulator::handleValue(const QString &name) const
{
    return readGpi(*m_server, name, 0, [](const SimGpi &gpi, int fallback) {
        return gpiIsHandle(gpi.definition.type) ? gpi.raw : fallback;
    });
}

double GpiSimulator::sensorValue(const QString &name) const
{
    return readGpi(*m_server, name, 0.0, [](const SimGpi &gpi, double fallback) {
        return gpi.definition.type == GPIT_Sensor ? gpi.reading : fallback;
    });
}

int GpiSimulator::wheelPosition(const QString &name) const
{
    return readGpi(*m_server, name, 0, [](const SimGpi &gpi, int fallback) {
        // Two counters, one for each direction: 3 and 5 give -2.
        return gpi.definition.type == GPIT_InputWheel ? int(gpi.first - gpi.second) : fallback;
    });
}

QStringList GpiSimulator::displayLines(const QString &name) const
{
    // The type is not checked here, so an empty result for other kinds rests on their grid being
    // empty.
    return readGpi(*m_server, name, QStringList(),
                   [](const SimGpi &gpi, const QStringList &) { return gpi.grid.toList(); });
}

QList<int> GpiSimulator::pulseHistory(const QString &name) const
{
    return readGpi(*m_server, name, QList<int>(),
                   [](const SimGpi &gpi, const QList<int> &) { return gpi.pulses; });
}

bool GpiSimulator::isPulsing(const QString &name) const
{
    return readGpi(*m_server, name, false, [](const SimGpi &gpi, bool fallback) {
        // No clock is consulted: the pulse counts as running until pulseEnd is cleared.
        return gpiIsStateOutput(gpi.definition.type) ? gpi.pulseEnd.has_value() : fallback;
    });
}

long GpiSimulator::liveObjects()
{
    // Needs neither the lock nor an instance: the count is atomic and static, so asking does not
    // create the simulator.
    return SimObjectCount::live;
}
