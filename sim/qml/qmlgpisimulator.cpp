// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "qmlgpisimulator.h"

#include "contract/gpitype.h"
#include "gpisimulator.h"

#include <QUrl>

namespace {

// Every call from QML is forwarded to this one object and runs at once on the caller's thread,
// while the signals return later through the event loop. A handler may thus read a value newer
// than the change it was told of.
GpiSimulator *sim()
{
    return GpiSimulator::instance();
}

} // namespace

QmlGpiSimulator::QmlGpiSimulator(QObject *parent) : QObject(parent)
{
    // Queued: changes come from the plug-in's pool threads and the pulse timer.
    connect(sim(), &GpiSimulator::changed, this, &QmlGpiSimulator::changed, Qt::QueuedConnection);
    // With both signals queued, those emitted from one thread arrive in their order. configure()
    // returns before its configured() handlers run.
    connect(sim(), &GpiSimulator::configured, this, &QmlGpiSimulator::configured,
            Qt::QueuedConnection);
}

QString QmlGpiSimulator::configError() const
{
    return sim()->configError();
}

bool QmlGpiSimulator::press(const QString &name)
{
    return sim()->press(name);
}
bool QmlGpiSimulator::release(const QString &name)
{
    return sim()->release(name);
}
bool QmlGpiSimulator::toggle(const QString &name)
{
    return sim()->toggle(name);
}

bool QmlGpiSimulator::moveFader(const QString &name, int value)
{
    return sim()->moveFader(name, value);
}

bool QmlGpiSimulator::turnWheel(const QString &name, int steps)
{
    return sim()->turnWheel(name, steps);
}

bool QmlGpiSimulator::setSensor(const QString &name, double value)
{
    return sim()->setSensor(name, value);
}

// Not limited to outputs: state() answers for buttons and synchronisation groups too.
int QmlGpiSimulator::outputState(const QString &name) const
{
    return sim()->state(name);
}
int QmlGpiSimulator::handleOutput(const QString &name) const
{
    return sim()->handleValue(name);
}

double QmlGpiSimulator::sensorValue(const QString &name) const
{
    return sim()->sensorValue(name);
}

int QmlGpiSimulator::wheelPosition(const QString &name) const
{
    return sim()->wheelPosition(name);
}

QStringList QmlGpiSimulator::displayLines(const QString &name) const
{
    return sim()->displayLines(name);
}

// Zero means either no pulse yet or a name that is unknown.
int QmlGpiSimulator::pulseCount(const QString &name) const
{
    return sim()->pulseHistory(name).size();
}

bool QmlGpiSimulator::isPulsing(const QString &name) const
{
    return sim()->isPulsing(name);
}

QStringList QmlGpiSimulator::gpiNames(const QString &type) const
{
    if (type.isEmpty())
        return sim()->gpiNames();
    const int value = GpiSimConfig::typeFromName(type);
    // The sign is tested before the shift, because shifting by -1 is undefined. A type numbered 3
    // gives the mask 8.
    return value < 0 ? QStringList() : sim()->gpiNames(1u << value);
}

QVariantMap QmlGpiSimulator::gpiInfo(const QString &name) const
{
    // A copy, so its fields belong together even if configure() replaces the GPIs meanwhile. An
    // unknown name yields a default definition whose type is 0, so the name has to be tested, not
    // the type.
    const GpiDefinition definition = sim()->definition(name);
    if (definition.name.isEmpty())
        return QVariantMap();
    // These are configured values, not live ones: a sensor's current reading comes from
    // sensorValue(). QML sees each key as a property, so renaming one breaks the scripts that use
    // it.
    QVariantMap info{{"name", definition.name}, {"type", GpiSimConfig::typeName(definition.type)}};
    switch (definition.type) {
    case GPIT_InputBool:
        info.insert("led", definition.led);
        break;
    case GPIT_InputHandle:
    case GPIT_OutputHandle:
        info.insert("min", definition.minimum);
        info.insert("max", definition.maximum);
        // Both handle types share the range, but only outputs have a start value.
        if (definition.type == GPIT_OutputHandle)
            info.insert("start", definition.start);
        break;
    case GPIT_Sensor:
        info.insert("min", definition.minimumReading);
        info.insert("max", definition.maximumReading);
        break;
    case GPIT_OutputText:
        info.insert("lines", definition.lines);
        info.insert("chars", definition.chars);
        break;
    case GPIT_SynchroByOr:
    case GPIT_SynchroByAnd:
    case GPIT_SynchroByExcl:
        info.insert("members", definition.members);
        break;
    // The remaining types give just their name and type.
    default:
        break;
    }
    return info;
}

bool QmlGpiSimulator::configure(const QString &path)
{
    // QML hands a file as a URL (Qt.resolvedUrl): its local path is the same
    // file on every system, where stripping "file://" is not on Windows.
    const QUrl url(path);
    return sim()->configure(url.isLocalFile() ? url.toLocalFile() : path);
}
