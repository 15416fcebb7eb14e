// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// A minimal QML host, as the console application is one: a QML engine of the
// plug-in's Qt that finds the modules in the import directory it is given and
// runs a document that uses them. The document ends the run with its verdict.
// Usage: gpihost IMPORT_DIR DOCUMENT
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: gpihost IMPORT_DIR DOCUMENT\n");
        return 2;
    }
    QQmlEngine engine;
    engine.addImportPath(QString::fromLocal8Bit(argv[1]));
    QObject::connect(&engine, &QQmlEngine::exit, &app, &QCoreApplication::exit);
    QQmlComponent component(&engine, QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2])));
    std::unique_ptr<QObject> document(component.create());
    if (!document) {
        std::fprintf(stderr, "gpihost: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    // A bound on a document that never decides, not a wait: it ends the run.
    QTimer::singleShot(60000, &app, [] {
        std::fprintf(stderr, "gpihost: no verdict within 60 s\n");
        QCoreApplication::exit(3);
    });
    const int code = app.exec();
    document.reset();
    return code;
}
