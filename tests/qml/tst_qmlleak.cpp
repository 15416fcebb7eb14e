// A GPI object that a QML document made and nobody deleted is reported by
// LeakSanitizer with the suppressions the QML tests use: they name only what
// Qt itself never frees, never a whole library or a function every QObject or
// connection passes through. Only meaningful in a build with the sanitizer.
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#if defined(__SANITIZE_ADDRESS__)
#define GPI_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GPI_LEAK_CHECKED 1
#endif
#endif

class tst_QmlLeak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#ifndef GPI_LEAK_CHECKED
        QSKIP("built without LeakSanitizer");
#endif
        if (qEnvironmentVariable("ASAN_OPTIONS").contains("detect_leaks=0"))
            QSKIP("leak detection is off");
    }

    void reported_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("leak");
        for (const char *document : {"declared", "repeater", "loader"}) {
            QTest::addRow("%s, leaked", document) << QString(document) << true;
            QTest::addRow("%s, kept", document) << QString(document) << false;
        }
    }

    void reported()
    {
        QFETCH(QString, document);
        QFETCH(bool, leak);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QML2_IMPORT_PATH", GPI_QML_IMPORT_PATH);
        environment.insert("GPI_INPROC_SERVERS", GPI_SIM_FILE);
        environment.insert("GPISIM_CONFIG", GPI_SOURCE_DIR "/data/gpis.json");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_QUICK_BACKEND", "software");
        environment.insert("LSAN_OPTIONS",
                           "suppressions=" GPI_SOURCE_DIR "/lsan.supp:print_suppressions=0");
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(GPI_LEAKING_VIEW,
                    {QString(GPI_SOURCE_DIR "/leak/%1.qml").arg(document), leak ? "leak" : "keep"});
        QVERIFY2(child.waitForFinished(60000), qPrintable(child.errorString()));
        const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
        if (!leak) {
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     qPrintable(errors));
            return;
        }
        QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0,
                 qPrintable(errors));
        QVERIFY2(errors.contains("LeakSanitizer: detected memory leaks"), qPrintable(errors));
        // The object itself, allocated by the QML engine for its type (a cycle
        // with its own private data, so reported as an indirect leak)...
        const QRegularExpression object(
            "leak of \\d+ byte\\(s\\) in 1 object\\(s\\) allocated from:\n[^\n]*#0 [^\n]*\n"
            "[^\n]*#1 [^\n]*QQmlType::create");
        QVERIFY2(errors.contains(object), qPrintable(errors));
        // ...and what its constructor made.
        QVERIFY2(errors.contains("CGPIBase::CGPIBase"), qPrintable(errors));
    }
};

QTEST_GUILESS_MAIN(tst_QmlLeak)
#include "tst_qmlleak.moc"
