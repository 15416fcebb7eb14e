// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The simulated GPI server's hardware side. The plug-in reaches the GPIs through
// COM only (the entry points of simentrypoints.h); tests, the demo and the QML module play
// the hardware and watch the outputs through this class. Both meet in the one
// instance of this library in the process, so it must be loaded by the path
// that GPI_INPROC_SERVERS lists (or linked, which loads that same file).
#pragma once

#include "gpisimconfig.h"
#include "gpisimglobal.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class SimServer;

class GPISIM_EXPORT GpiSimulator : public QObject
{
    Q_OBJECT

public:
    // The process's simulator; made on first use and configured from the file
    // that GPISIM_CONFIG names, or with the built-in set when it is unset or empty.
    static GpiSimulator *instance();
    ~GpiSimulator() override;

    // Replaces the GPIs by those of a configuration file (the built-in set for an
    // empty path). A file that cannot be read or parsed logs one warning line
    // naming it and the problem, and leaves no GPIs served. GPI objects handed
    // out before keep working on their own, unnamed and unseen.
    bool configure(const QString &path);
    // The problem of the last configure(), with the file's path; empty if none.
    QString configError() const;

    // In configuration order; typeMask has one bit per GpiType (1 << type).
    QStringList gpiNames(unsigned int typeMask = 0x1FFF) const;
    // As configured; the name is empty for an unknown GPI.
    GpiDefinition definition(const QString &name) const;

    // Playing the hardware. False for an unknown name or a GPI of another kind.
    // Buttons (GPIT_InputBool):
    bool press(const QString &name);
    bool release(const QString &name);
    bool toggle(const QString &name);
    // Faders (GPIT_InputHandle): the raw value, not clamped to the range.
    bool moveFader(const QString &name, int raw);
    // Wheels (GPIT_InputWheel): positive steps one way, negative the other.
    bool turnWheel(const QString &name, int steps);
    // Sensors (GPIT_Sensor): the reading, not clamped to the range.
    bool setSensor(const QString &name, double reading);

    // Watching. An unknown name or a GPI of another kind reads 0 or empty.
    // Buttons, outputs, commands, auto-detect GPIs and synchronisation groups:
    int state(const QString &name) const;
    // The raw value of a fader or an analogue output.
    int handleValue(const QString &name) const;
    double sensorValue(const QString &name) const;
    // A wheel's steps, one way minus the other.
    int wheelPosition(const QString &name) const;
    // A text display, one string per line, each as wide as the display.
    QStringList displayLines(const QString &name) const;
    // The interval of every Pulse() the output received, oldest first.
    QList<int> pulseHistory(const QString &name) const;
    bool isPulsing(const QString &name) const;

    // The simulator's COM objects alive (enumerators and GPI objects).
    static long liveObjects();

signals:
    // A GPI changed: a state, a counter, a value, the display or a pulse. Emitted
    // on the thread that made the change (the pulse timer's for a pulse's end),
    // after the simulator's lock is released.
    void changed(const QString &name);
    // configure() has replaced the GPIs.
    void configured();

private:
    GpiSimulator();
    friend class SimClassFactory;
    SimServer *server() const { return m_server.get(); }

    std::unique_ptr<SimServer> m_server;
    QString m_error;
};
