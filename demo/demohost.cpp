// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "demohost.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QQuickWindow>
#include <QScreen>
#include <QStringList>
#include <QTextStream>

#include <cmath>

namespace {
// Turns reports from QML into prefixed terminal lines and matching signals, and ends a scripted
// run with an exit code. The watchdog starts in the constructor; after that either finish() or
// watchdogFired() closes the run, both by saving a screenshot and calling end(), where the first
// exit code stands. The set of types seen since begin() decides whether a scenario that reports
// success really exits with 0.
const QString kPrefix = QStringLiteral("gpidemo | ");
} // namespace

DemoHost::DemoHost(const Options &options, QObject *parent) : QObject(parent), m_options(options)
{
    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(m_options.timeoutSeconds * 1000);
    connect(&m_watchdog, &QTimer::timeout, this, &DemoHost::watchdogFired);
    m_clock.start();
    // The watchdog also covers the start-up: a GPI object that never completes
    // its creation keeps the scenario from starting at all.
    if (m_options.scripted)
        m_watchdog.start();
}

const QStringList &DemoHost::gpiTypes()
{
    static const QStringList types = {
        QStringLiteral("GPIOutputBool"),    QStringLiteral("GPIInputBool"),
        QStringLiteral("GPIInputHandle"),   QStringLiteral("GPIOutputHandle"),
        QStringLiteral("GPIList"),          QStringLiteral("GPISensor"),
        QStringLiteral("GPIInputWheel"),    QStringLiteral("GPIOutputText"),
        QStringLiteral("GPIOutputCommand"), QStringLiteral("GPIAutoDetect"),
        QStringLiteral("GPIInputCommand")};
    return types;
}

void DemoHost::begin()
{
    // Changes seen while the objects were still being set up do not count; a type has to react
    // after this point.
    m_reacted.clear();
    print(QStringLiteral("scenario starts (%1 ms after launch)").arg(m_clock.elapsed()));
}

void DemoHost::step(const QString &text)
{
    // Kept for watchdogFired(), which names the step the run was stuck in.
    m_currentStep = text;
    print(QStringLiteral("step  %1").arg(text));
}

void DemoHost::note(const QString &text)
{
    print(QStringLiteral("why   %1").arg(text));
}

void DemoHost::observe(const QString &type, const QString &name, const QString &property,
                       const QVariant &value)
{
    // One change on one object is enough for its whole type. The string must be spelled as in
    // gpiTypes(), or finish() lists the type as silent.
    m_reacted.insert(type);
    // Negative widths pad on the right, so the columns line up.
    const QString line = QStringLiteral("seen  %1 %2 %3 = %4")
                             .arg(type, -17)
                             .arg(quoted(name), -16)
                             .arg(property, -11)
                             .arg(format(value));
    print(line);
    emit observed(type, name, property, value);
}

// Leaves m_reacted alone: a change on the simulated side does not prove that a plug-in type
// reacted to it.
void DemoHost::hardware(const QString &name, const QString &property, const QVariant &value)
{
    const QString line = QStringLiteral("hw    %1 %2 %3 = %4")
                             .arg(QStringLiteral("simulator"), -17)
                             .arg(quoted(name), -16)
                             .arg(property, -11)
                             .arg(format(value));
    print(line);
    emit observed(QStringLiteral("hardware"), name, property, value);
}

void DemoHost::finish(bool ok, const QString &summary)
{
    print(QStringLiteral("scenario %1: %2")
              .arg(ok ? QStringLiteral("done") : QStringLiteral("failed"), summary));
    // An interactive console stays open after its scenario; only the result line is printed.
    if (!m_options.scripted)
        return;
    // From here on finish() decides the exit code, so the timeout must not come in later.
    m_watchdog.stop();

    // Without a server nothing can react.
    QStringList silent;
    for (const QString &type : gpiTypes()) {
        if (m_options.simulator && !m_reacted.contains(type))
            silent << type;
    }
    if (!silent.isEmpty())
        print(QStringLiteral("never reacted: %1").arg(silent.join(QStringLiteral(", "))));

    // Taken before the result is weighed, so a failed run leaves a picture too.
    const bool shot = saveScreenshot();
    // The gravest cause wins: 2 for a failed scenario, 3 for silent types, 4 for a missing
    // screenshot. A failed run with silent types therefore exits with 2.
    if (!ok)
        end(2);
    else if (!silent.isEmpty())
        end(3);
    else if (!shot)
        end(4);
    else
        end(0);
}

void DemoHost::watchdogFired()
{
    print(QStringLiteral("timed out after %1 s%2")
              .arg(m_options.timeoutSeconds)
              .arg(m_currentStep.isEmpty() ? QStringLiteral(" before the scenario started")
                                           : QStringLiteral(" waiting in: ") + m_currentStep));
    // What the console showed when it got stuck.
    saveScreenshot();
    // The same code as a failed scenario; the line printed above tells them apart.
    end(2);
}

bool DemoHost::saveScreenshot()
{
    // The QPointer is null before setWindow() and again once the window has been destroyed.
    if (!m_window) {
        print(QStringLiteral("no window to take a screenshot of"));
        return false;
    }
    // Renders the current frame. The offscreen platform's backing store hands
    // no image back to the software renderer; its screen does.
    QImage image = m_window->grabWindow();
    if (image.isNull() && m_window->screen())
        image = m_window->screen()->grabWindow(m_window->winId()).toImage();
    if (image.isNull() || !image.save(m_options.screenshot)) {
        print(QStringLiteral("could not write the screenshot to %1").arg(m_options.screenshot));
        return false;
    }
    print(QStringLiteral("screenshot: %1").arg(QFileInfo(m_options.screenshot).absoluteFilePath()));
    return true;
}

void DemoHost::end(int code)
{
    // exit() only asks the event loop to return, so a second ending may still arrive; it must not
    // replace the first code.
    if (m_ended)
        return;
    m_ended = true;
    // Leave the event loop; the engine and its GPI objects go down in main().
    QCoreApplication::exit(code);
}

void DemoHost::print(const QString &line)
{
    static QTextStream out(stdout);
    out << kPrefix << line << '\n';
    // Flushed line by line, so that a piped transcript is complete up to the moment a run hangs.
    out.flush();
    emit printed(line);
}

QString DemoHost::quoted(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("-") : QLatin1Char('"') + name + QLatin1Char('"');
}

QString DemoHost::format(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Four significant digits: 24.5 stays 24.5 and 1023.7 becomes 1024.
        return std::isfinite(d) ? QString::number(d, 'g', 4) : value.toString();
    }
    case QMetaType::QStringList:
        return QLatin1Char('[') + value.toStringList().join(QStringLiteral(", ")) +
               QLatin1Char(']');
    case QMetaType::QString: {
        QString text = value.toString();
        // Keeps each report on one terminal line when a display text has several.
        text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    default:
        break;
    }
    // Other lists, with items unquoted: 1 and true print as [1, true].
    if (value.canConvert<QVariantList>()) {
        QStringList items;
        for (const QVariant &item : value.toList())
            items << item.toString();
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return value.toString();
}
