// Shows a QML document in a view and, when told to, loses the GPI object the
// document made, as a faulty owner would: out of the object tree and owned by
// no one. Run by tst_qmlleak, which expects LeakSanitizer to report it.
// Usage: gpileakingview <document.qml> leak|keep
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>

#include <cstdio>
#include <cstring>

class Probe : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void made(QObject *object) { m_object = object; }
    QPointer<QObject> m_object;
};

namespace {

// Out of line, so that no copy of the pointer stays in main's frame.
__attribute__((noinline)) void lose(Probe &probe)
{
    QObject *object = probe.m_object;
    // The document holds it in a property of the object it was declared in.
    object->parent()->setProperty("gpi", QVariant::fromValue<QObject *>(nullptr));
    object->setParent(nullptr);
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    probe.m_object.clear();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3 || (std::strcmp(argv[2], "leak") != 0 && std::strcmp(argv[2], "keep") != 0)) {
        std::fprintf(stderr, "usage: %s <document.qml> leak|keep\n", argv[0]);
        return 2;
    }
    Probe probe;
    {
        QQuickView view;
        view.rootContext()->setContextProperty(QStringLiteral("probe"), &probe);
        view.setSource(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
        if (view.status() != QQuickView::Ready || !probe.m_object) {
            for (const QQmlError &error : view.errors())
                std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
            std::fprintf(stderr, "the document made no GPI object\n");
            return 2;
        }
        // The lookup on the pool has ended once the name is committed.
        const QDeadlineTimer deadline(10000);
        while (probe.m_object->property("name").toString().isEmpty() && !deadline.hasExpired())
            app.processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (std::strcmp(argv[2], "leak") == 0)
            lose(probe);
        // The thread's queue of posted events keeps its buffer, and in it
        // stale copies of past receivers, such as a member of the GPI object,
        // which a leak check would take for references: a burst of events to
        // another receiver replaces that buffer.
        QObject sink;
        for (int i = 0; i < 4096; ++i)
            QCoreApplication::postEvent(&sink, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents(&sink);
    }
    return 0;
}

#include "leakingview.moc"
