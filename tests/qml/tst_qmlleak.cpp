// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// A GPI object that a QML document made and nobody deleted would be reported
// by LeakSanitizer under the suppressions the QML tests use: they name only
// what Qt itself never frees, never a whole library or a function every
// QObject or connection passes through. Whether the sanitizer's conservative
// scan finds a lost object unreferenced depends on stale copies of its address
// that happen to remain in memory, so the test does not ask it: it matches the
// suppressions, as LeakSanitizer does, against the allocation stacks that the
// sanitizer recorded for the object and for what its constructor made. Only
// meaningful in a build with the sanitizer.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QtTest>

#if defined(__SANITIZE_ADDRESS__)
#define GPI_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GPI_LEAK_CHECKED 1
#endif
#endif

namespace {

const char *const kSuppressions = GPI_SOURCE_DIR "/lsan.supp";

// A frame's function, source file and module; "<null>" where unknown.
using Frame = QStringList;
using Stack = QVector<Frame>;

// LeakSanitizer's patterns: a substring, '*' for any run of characters, '^'
// and '$' to anchor at the start and at the end.
QRegularExpression pattern(QString text)
{
    const bool atStart = text.startsWith(QLatin1Char('^'));
    const bool atEnd = text.endsWith(QLatin1Char('$'));
    text = text.mid(atStart ? 1 : 0);
    text.chop(atEnd ? 1 : 0);
    QStringList parts = text.split(QLatin1Char('*'));
    for (QString &part : parts)
        part = QRegularExpression::escape(part);
    return QRegularExpression((atStart ? "^" : "") + parts.join(".*") + (atEnd ? "$" : ""));
}

struct Suppression
{
    QString text;
    QRegularExpression pattern;
};

QVector<Suppression> leakSuppressions()
{
    QFile file(QString::fromLocal8Bit(kSuppressions));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read %s", kSuppressions);
    QVector<Suppression> suppressions;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1String("leak:")))
            suppressions.append({line, pattern(line.mid(5))});
    }
    return suppressions;
}

// The suppression that a leak of this stack would fall under, if any.
QString suppressedBy(const Stack &stack, const QVector<Suppression> &suppressions)
{
    for (const Frame &frame : stack)
        for (const QString &name : frame)
            for (const Suppression &s : suppressions)
                if (name != QLatin1String("<null>") && name.contains(s.pattern))
                    return s.text + QStringLiteral(" matches ") + name;
    return QString();
}

bool madeIn(const Stack &stack, const QString &function)
{
    for (const Frame &frame : stack)
        if (frame.value(0).contains(function))
            return true;
    return false;
}

// What the view printed: the object's allocation first, then those of the
// blocks it points to.
QVector<Stack> allocations(const QString &output)
{
    QVector<Stack> stacks;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (line == QLatin1String("allocation"))
            stacks.append(Stack());
        else if (line.startsWith(QLatin1String("frame\t")) && !stacks.isEmpty())
            stacks.last().append(line.mid(6).split(QLatin1Char('\t')));
    }
    return stacks;
}

} // namespace

class tst_QmlLeak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#ifndef GPI_LEAK_CHECKED
        QSKIP("built without AddressSanitizer");
#endif
        if (qEnvironmentVariable("ASAN_OPTIONS").contains("detect_leaks=0"))
            QSKIP("leak detection is off");
    }

    void pattern_data()
    {
        QTest::addColumn<QString>("suppression");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("substring") << "Window::init"
                                   << "QQuickWindow::init()" << true;
        QTest::newRow("wildcard") << "QSG*Context"
                                  << "QSGRenderContext::x" << true;
        QTest::newRow("start") << "^Window"
                               << "QQuickWindow::init()" << false;
        QTest::newRow("end") << "init$"
                             << "QQuickWindow::init()" << false;
        QTest::newRow("both") << "^Q*()$"
                              << "QQuickWindow::init()" << true;
        QTest::newRow("literal") << "a.b("
                                 << "a+b(" << false;
    }

    // The matcher stands for LeakSanitizer's: what it lets through must be
    // what LeakSanitizer lets through.
    void pattern()
    {
        QFETCH(QString, suppression);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(name.contains(::pattern(suppression)), matches);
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
        environment.insert(
            "LSAN_OPTIONS",
            QStringLiteral("suppressions=%1:print_suppressions=0").arg(kSuppressions));
        // A lost object is judged from its stacks, not by the scan at exit;
        // those are unwound in full, as the QML tests' are.
        if (leak)
            environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") +
                                                   ":detect_leaks=0:fast_unwind_on_malloc=0");
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(GPI_LEAKING_VIEW,
                    {QString(GPI_SOURCE_DIR "/leak/%1.qml").arg(document), leak ? "leak" : "keep"});
        QVERIFY2(child.waitForFinished(60000), qPrintable(child.errorString()));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
        // Kept, the object is gone and LeakSanitizer finds nothing else.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(errors));
        QVERIFY2(output.contains(leak ? "destroyed no\n" : "destroyed yes\n"), qPrintable(output));
        if (!leak)
            return;

        const QVector<Stack> stacks = allocations(output);
        QVERIFY2(!stacks.isEmpty(), qPrintable(output));
        const QVector<Suppression> suppressions = leakSuppressions();
        // The object itself, allocated by the QML engine for its type...
        QVERIFY2(madeIn(stacks[0], "QQmlType::create"), qPrintable(output));
        QCOMPARE(suppressedBy(stacks[0], suppressions), QString());
        // ...and what its constructor made.
        int made = 0;
        for (const Stack &stack : stacks.mid(1)) {
            if (madeIn(stack, "CGPIBase::CGPIBase")) {
                ++made;
                QCOMPARE(suppressedBy(stack, suppressions), QString());
            }
        }
        QVERIFY2(made > 0, qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(tst_QmlLeak)
#include "tst_qmlleak.moc"
