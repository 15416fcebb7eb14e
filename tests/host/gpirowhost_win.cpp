// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// A host as the console application is one on Windows: its GUI thread in a
// single-threaded apartment, a QML engine that imports GPIEnumerator alone,
// and the GPI server found the way the console's is, through the registry or
// a class object the host registers on its GUI thread (--register). The
// document plays the hardware through `hardware`, the simulator's C++ API,
// and ends the run with its verdict; the host then checks, from the
// plug-in's log, the apartment the server was created in and that no proxy
// was handed out.
// Usage: gpirowhost IMPORT_DIR DOCUMENT APARTMENT [--register]
#include "contract/gpiinterfaces.h"
#include "gpisimulator.h"

#include <QCoreApplication>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

QMutex g_logMutex;
QStringList g_pluginLog;
QtMessageHandler g_previous = nullptr;

void keepPluginLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "GPIEnumerator") == 0) {
        QMutexLocker lock(&g_logMutex);
        g_pluginLog.append(message);
    }
    g_previous(type, context, message);
}

} // namespace

// The hardware side of the simulator, for the document.
class Hardware : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE bool press(const QString &name) { return sim()->press(name); }
    Q_INVOKABLE bool moveFader(const QString &name, int raw) { return sim()->moveFader(name, raw); }
    Q_INVOKABLE bool turnWheel(const QString &name, int steps)
    {
        return sim()->turnWheel(name, steps);
    }
    Q_INVOKABLE bool setSensor(const QString &name, double reading)
    {
        return sim()->setSensor(name, reading);
    }
    Q_INVOKABLE int state(const QString &name) const { return sim()->state(name); }
    Q_INVOKABLE int handleValue(const QString &name) const { return sim()->handleValue(name); }
    Q_INVOKABLE QStringList displayLines(const QString &name) const
    {
        return sim()->displayLines(name);
    }

private:
    static GpiSimulator *sim() { return GpiSimulator::instance(); }
};

int main(int argc, char *argv[])
{
    if (argc != 4 && !(argc == 5 && qstrcmp(argv[4], "--register") == 0)) {
        std::fprintf(stderr, "usage: gpirowhost IMPORT_DIR DOCUMENT APARTMENT [--register]\n");
        return 2;
    }
    // The GUI thread's apartment, as a Qt GUI application's on Windows.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::fprintf(stderr, "gpirowhost: no single-threaded apartment\n");
        return 2;
    }
    g_previous = qInstallMessageHandler(keepPluginLog);
    int code = 0;
    {
        QCoreApplication app(argc, argv);
        const QString apartment = QString::fromLocal8Bit(argv[3]);
        DWORD cookie = 0;
        if (argc == 5) {
            // Plainly, on this thread: the registration only its apartment sees.
            IUnknown *factory = nullptr;
            HRESULT hr = DllGetClassObject(CLSID_GpiEnumerator, IID_IClassFactory,
                                           reinterpret_cast<void **>(&factory));
            if (SUCCEEDED(hr)) {
                hr = CoRegisterClassObject(CLSID_GpiEnumerator, factory, CLSCTX_INPROC_SERVER,
                                           REGCLS_MULTIPLEUSE, &cookie);
                factory->Release();
            }
            if (FAILED(hr)) {
                std::fprintf(stderr, "gpirowhost: registering the class failed: 0x%08lx\n",
                             static_cast<unsigned long>(hr));
                return 2;
            }
        }
        Hardware hardware;
        {
            QQmlEngine engine;
            engine.addImportPath(QString::fromLocal8Bit(argv[1]));
            engine.rootContext()->setContextProperty(QStringLiteral("hardware"), &hardware);
            QObject::connect(&engine, &QQmlEngine::exit, &app, &QCoreApplication::exit);
            QQmlComponent component(&engine, QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2])));
            std::unique_ptr<QObject> document(component.create());
            if (!document) {
                std::fprintf(stderr, "gpirowhost: %s\n", qPrintable(component.errorString()));
                return 1;
            }
            // A bound on a document that never decides, not a wait.
            QTimer::singleShot(60000, &app, [] {
                std::fprintf(stderr, "gpirowhost: no verdict within 60 s\n");
                QCoreApplication::exit(3);
            });
            code = app.exec();
        }
        if (cookie)
            CoRevokeClassObject(cookie);
        QMutexLocker lock(&g_logMutex);
        const QStringList created = g_pluginLog.filter(QStringLiteral("GPI server is created in"));
        const QStringList proxies = g_pluginLog.filter(QStringLiteral("proxy"));
        for (const QString &line : created + proxies)
            std::fprintf(stdout, "gpirowhost: the plug-in logged: %s\n", qPrintable(line));
        if (code == 0 && (created.size() != 1 || !created.first().contains(apartment))) {
            std::fprintf(stderr, "gpirowhost: the server was expected to be created in %s\n",
                         qPrintable(apartment));
            code = 4;
        }
        if (code == 0 && !proxies.isEmpty()) {
            std::fprintf(stderr, "gpirowhost: the server handed out a proxy\n");
            code = 5;
        }
    }
    CoUninitialize();
    return code;
}

#include "gpirowhost_win.moc"
