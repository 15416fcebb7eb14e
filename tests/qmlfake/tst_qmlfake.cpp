// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Runs the tst_*.qml cases of this folder against the built QML module and the
// scriptable fake GPI server, which they drive as `FakeServer`: what a QML
// author sees of a server that is missing, slow or failing.
#include "contract/gpiserverevent.h"
#include "fakegpiserver.h"

#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
// Qt 5.11's QtQuickTest uses QtGui's declarations without including them.
#include <QtGui/qtguiglobal.h>

#include <QtQuickTest>

#include <memory>

class FakeServerControl : public QObject
{
    Q_OBJECT

public:
    // A fresh server with no GPIs, in place of any earlier one.
    Q_INVOKABLE void start()
    {
        m_server.reset();
        m_server = std::make_unique<FakeGpiServer>();
    }
    // No server at all: the GPI server's class is then not found.
    Q_INVOKABLE void stop() { m_server.reset(); }
    Q_INVOKABLE void add(const QString &name, const QString &type)
    {
        m_server->addGpi(name, gpiTypeFromName(type));
    }
    Q_INVOKABLE void toggle(const QString &name) { m_server->toggle(name); }
    // Every later call of `method` fails.
    Q_INVOKABLE void fail(const QString &method) { m_server->setFault(method, E_FAIL); }
    Q_INVOKABLE void hold(const QString &method) { m_server->hold(method); }
    Q_INVOKABLE void release(const QString &method) { m_server->release(method); }
    Q_INVOKABLE bool waitUntilHeld(const QString &method)
    {
        return m_server->waitUntilHeld(method);
    }
    // Says again that a server registered, as the server does when it starts.
    Q_INVOKABLE void announce() { gpiserverevent::announce(); }

private:
    std::unique_ptr<FakeGpiServer> m_server;
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("FakeServer"), &m_control);
    }

private:
    FakeServerControl m_control;
};

QUICK_TEST_MAIN_WITH_SETUP(gpienumerator_fake, Setup)

#include "tst_qmlfake.moc"
