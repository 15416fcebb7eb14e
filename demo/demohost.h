// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>

// The demo's bridge between QML and the terminal: the console reports what it
// sees here, the scenario reports its steps, and in scripted mode the host ends
// the run with a screenshot and an exit code.
class DemoHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool scripted READ scripted CONSTANT)
    Q_PROPERTY(bool simulator READ simulator CONSTANT)

public:
    struct Options
    {
        bool scripted = false;
        // Without it the console has no GPI server and shows why.
        bool simulator = true;
        QString screenshot;
        int timeoutSeconds = 30;
    };

    explicit DemoHost(const Options &options, QObject *parent = nullptr);

    bool scripted() const { return m_options.scripted; }
    bool simulator() const { return m_options.simulator; }
    void setWindow(QQuickWindow *window) { m_window = window; }

    // The eleven QML types of the plug-in, in registration order.
    static const QStringList &gpiTypes();

    // Called from QML: the scenario starts, reports a step, or ends.
    Q_INVOKABLE void begin();
    Q_INVOKABLE void step(const QString &text);
    // Called from QML: what the console shows of an object without a GPI.
    Q_INVOKABLE void note(const QString &text);
    Q_INVOKABLE void finish(bool ok, const QString &summary);

    // Called from QML: one change seen on a plug-in object (type is its QML
    // type name) or on the simulated hardware.
    Q_INVOKABLE void observe(const QString &type, const QString &name, const QString &property,
                             const QVariant &value);
    Q_INVOKABLE void hardware(const QString &name, const QString &property, const QVariant &value);

signals:
    // Every observation, for the scenario and the on-screen transcript.
    void observed(const QString &source, const QString &name, const QString &property,
                  const QVariant &value);
    // Every transcript line, as printed.
    void printed(const QString &line);

private:
    void print(const QString &line);
    void watchdogFired();
    bool saveScreenshot();
    void end(int code);
    static QString format(const QVariant &value);
    static QString quoted(const QString &name);

    const Options m_options;
    QPointer<QQuickWindow> m_window;
    QTimer m_watchdog;
    QElapsedTimer m_clock;
    QString m_currentStep;
    QSet<QString> m_reacted;
    bool m_ended = false;
};
