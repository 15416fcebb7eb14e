// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// gpidemo: a QML console that uses every GPIEnumerator type against the
// simulated GPI server. With a display it opens the console; without one it
// plays a scripted scenario offscreen, prints what the console saw, writes a
// screenshot and exits.

#include "demohost.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSysInfo>
#include <QUrl>

#include <cstdio>
#include <cstring>

namespace {

bool hasArgument(int argc, char *argv[], const char *name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}

// X11 and Wayland name their display in the environment; a Windows session
// always has its desktop.
bool hasDisplay()
{
    return QSysInfo::kernelType() == QLatin1String("winnt") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Build-tree defaults, so that the binary runs as built; the environment wins.
void setDefault(const char *name, const char *value)
{
    if (qEnvironmentVariableIsEmpty(name) && value[0] != '\0')
        qputenv(name, value);
}

} // namespace

int main(int argc, char *argv[])
{
    // The platform is chosen before the application object exists, so these
    // two switches are read from argv directly; the parser below lists them.
    const bool forceOffscreen = hasArgument(argc, argv, "--offscreen");
    const bool offscreen = forceOffscreen || !hasDisplay();
    if (forceOffscreen)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else if (offscreen)
        setDefault("QT_QPA_PLATFORM", "offscreen");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool invisible = platform == "offscreen" || platform == "minimal";
    // A window nobody can see must end by itself.
    const bool scripted = invisible || hasArgument(argc, argv, "--scenario");
    if (invisible) {
        // No OpenGL without a display: Qt Quick renders in software.
        QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("gpidemo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A QML console for the GPIEnumerator plug-in, played against the "
                       "simulated GPI server. Without a display it runs a scripted scenario "
                       "offscreen and exits."));
    parser.addHelpOption();
    const QCommandLineOption offscreenOption(
        QStringLiteral("offscreen"),
        QStringLiteral("Run the scripted scenario offscreen even when a display is present."));
    const QCommandLineOption scenarioOption(
        QStringLiteral("scenario"),
        QStringLiteral("Play the scripted scenario in the window, then exit."));
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"),
        QStringLiteral("Where the scripted run writes its screenshot (default gpidemo.png)."),
        QStringLiteral("file"), QStringLiteral("gpidemo.png"));
    const QCommandLineOption timeoutOption(
        QStringLiteral("timeout"),
        QStringLiteral("Seconds the scripted run may take before it fails (default 30)."),
        QStringLiteral("seconds"), QStringLiteral("30"));
    const QCommandLineOption noSimulatorOption(
        QStringLiteral("no-simulator"),
        QStringLiteral("Run the console alone, with no GPI server: it shows why its GPIs are "
                       "missing (a scripted run then ends once every object has settled)."));
    parser.addOptions(
        {offscreenOption, scenarioOption, screenshotOption, timeoutOption, noSimulatorOption});
    parser.process(app);

    DemoHost::Options options;
    options.scripted = scripted;
    options.simulator = !parser.isSet(noSimulatorOption);
    options.screenshot = parser.value(screenshotOption);
    bool timeoutOk = false;
    options.timeoutSeconds = parser.value(timeoutOption).toInt(&timeoutOk);
    if (!timeoutOk || options.timeoutSeconds <= 0) {
        std::fprintf(stderr, "gpidemo: --timeout takes a positive number of seconds\n");
        return 1;
    }
    DemoHost host(options);

    QQmlApplicationEngine engine;
    if (qEnvironmentVariableIsEmpty("QML2_IMPORT_PATH"))
        engine.addImportPath(QStringLiteral(GPIDEMO_QML_DIR));
    engine.rootContext()->setContextProperty(QStringLiteral("demo"), &host);
    // Only main.qml imports the simulator.
    engine.load(QUrl(options.simulator ? QStringLiteral("qrc:/demo/main.qml")
                                       : QStringLiteral("qrc:/demo/console.qml")));
    const auto roots = engine.rootObjects();
    auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!window)
        return 1;
    host.setWindow(window);
    return app.exec();
}
