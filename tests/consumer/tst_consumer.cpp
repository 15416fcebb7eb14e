// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The application's QML test: the modules from the import directory the
// package exports (given with -import: Qt 5.11 loads each file once before it
// calls qmlEngineAvailable()), the hardware played from C++ through the simulator's
// control API and from QML through its module, one simulator for both.
#include <gpisimulator.h>

#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
// Qt 5.11's QtQuickTest uses QtGui's declarations without including them.
#include <QtGui/qtguiglobal.h>

#include <QtQuickTest>

class Hardware : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE bool press(const QString &name) { return GpiSimulator::instance()->press(name); }
    Q_INVOKABLE int state(const QString &name) const
    {
        return GpiSimulator::instance()->state(name);
    }
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("hardware"), &m_hardware);
    }

private:
    Hardware m_hardware;
};

QUICK_TEST_MAIN_WITH_SETUP(consumer, Setup)

#include "tst_consumer.moc"
