// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The simulator's configuration: the GPIs it serves, read from JSON.
#pragma once

#include "gpisimglobal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// One GPI as a configuration describes it. Only the fields of its type matter.
struct GpiDefinition
{
    QString name;
    int type = 0; // a GpiType value
    int state = 0;
    // Handles: raw range, initial raw value and, for outputs, the start value.
    int minimum = 0;
    int maximum = 1023;
    int value = 0;
    int start = 0;
    // Sensors.
    double minimumReading = 0.0;
    double maximumReading = 100.0;
    double reading = 0.0;
    // Text displays.
    int lines = 2;
    int chars = 20;
    // Buttons: the output GPI that lights it.
    QString led;
    // Synchronisation groups: the state GPIs they combine.
    QStringList members;
};

class GPISIM_EXPORT GpiSimConfig
{
public:
    struct Result
    {
        QVector<GpiDefinition> gpis;
        // The first problem found; empty when the text is a valid configuration.
        QString error;
        bool ok() const { return error.isEmpty(); }
    };

    // Pure and total: any text gives either every GPI it describes or an error,
    // never a part of the set.
    static Result parse(const QByteArray &text);
    // The set served when no configuration file is named.
    static QByteArray builtinText();

    // "GPIT_..." names, exact and case-sensitive; -1 for anything else.
    static int typeFromName(const QString &name);
    static QString typeName(int type);
};
