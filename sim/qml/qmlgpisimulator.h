// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The QML face of the process's GpiSimulator. Every call is safe with any
// argument: an unknown name or a GPI of another kind changes nothing and reads
// 0 or empty.
class QmlGpiSimulator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString configError READ configError NOTIFY configured)

public:
    explicit QmlGpiSimulator(QObject *parent = nullptr);

    QString configError() const;

    // Playing the hardware.
    Q_INVOKABLE bool press(const QString &name);
    Q_INVOKABLE bool release(const QString &name);
    Q_INVOKABLE bool toggle(const QString &name);
    Q_INVOKABLE bool moveFader(const QString &name, int value);
    Q_INVOKABLE bool turnWheel(const QString &name, int steps);
    Q_INVOKABLE bool setSensor(const QString &name, double value);

    // Watching.
    Q_INVOKABLE int outputState(const QString &name) const;
    Q_INVOKABLE int handleOutput(const QString &name) const;
    Q_INVOKABLE double sensorValue(const QString &name) const;
    Q_INVOKABLE int wheelPosition(const QString &name) const;
    Q_INVOKABLE QStringList displayLines(const QString &name) const;
    Q_INVOKABLE int pulseCount(const QString &name) const;
    Q_INVOKABLE bool isPulsing(const QString &name) const;

    // The names of one type ("GPIT_InputBool", ...), or of all for an empty type.
    Q_INVOKABLE QStringList gpiNames(const QString &type = QString()) const;
    // name, type and the configured fields of that type; empty when unknown.
    Q_INVOKABLE QVariantMap gpiInfo(const QString &name) const;
    // Loads a configuration file (a path or a file URL), or the built-in set
    // for an empty path.
    Q_INVOKABLE bool configure(const QString &path);

signals:
    // Delivered on this object's thread, whichever thread made the change.
    void changed(const QString &name);
    void configured();
};
