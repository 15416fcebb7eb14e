// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// What QML sees of one type, or what a reference describes of it.
struct QmlMembers
{
    struct Property
    {
        QString type;
        bool readOnly = false;
    };
    QMap<QString, Property> properties;
    QSet<QString> signalNames;
    QSet<QString> methods;
    // A reference's type that has no QML name and only collects shared members.
    bool isAbstract = false;
};

// By QML type name.
using QmlTypes = QMap<QString, QmlMembers>;

// The exported types of a plugins.qmltypes file, each with its own members and
// those of its prototypes described in the same file. A prototype the file does
// not describe (QObject, or a type of another module) is that module's to
// document. Property types are given by their QML names (string, real, ...).
QmlTypes typesOfQmlTypes(const QByteArray &qmltypes, QString *error);

// The types that a qdoc index describes in one QML module, each with the members
// described for it and for the types it inherits.
QmlTypes typesOfReference(const QByteArray &index, const QString &module, QString *error);

// What `offered` has that `described` lacks or describes otherwise, one line
// per member ("property state", "signal initComplete", ...).
QStringList undescribedMembers(const QmlMembers &offered, const QmlMembers &described);

// What `described` has that `offered` lacks. A signal named after a property
// with "Changed" appended is taken as offered: type dumps leave such notify
// signals out.
QStringList staleMembers(const QmlMembers &offered, const QmlMembers &described);
