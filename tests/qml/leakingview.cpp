// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Shows a QML document in a view and, when told to, loses the GPI object the
// document made, as a faulty owner would: out of the object tree and owned by
// no one. Run by tst_qmlleak in a build with AddressSanitizer. Before losing
// it, prints the allocation stacks that a leak report would show for it, as
// the sanitizer recorded them: the object's own and those of the blocks it
// points to. At the end it prints whether the object was destroyed.
// Usage: gpileakingview <document.qml> leak|keep
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>

#include <cstdio>
#include <cstring>
#include <iterator>

#if defined(__SANITIZE_ADDRESS__)
#define GPI_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GPI_ASAN 1
#endif
#endif

#ifdef GPI_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>

// The allocator's own interface, which not every compiler ships a header for.
extern "C" int __sanitizer_get_ownership(const volatile void *p);
extern "C" size_t __sanitizer_get_allocated_size(const volatile void *p);
#endif

class Probe : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void made(QObject *object) { m_object = object; }
    QPointer<QObject> m_object;
};

namespace {

#ifdef GPI_ASAN
// One line per frame, inlined ones included: function, file and module, the
// three names a suppression is matched against.
void printAllocation(const void *block)
{
    void *trace[64];
    int thread = 0;
    const size_t frames =
        __asan_get_alloc_stack(const_cast<void *>(block), trace, std::size(trace), &thread);
    std::printf("allocation\n");
    for (size_t i = 0; i < frames; ++i) {
        char names[4096] = {};
        __sanitizer_symbolize_pc(trace[i], "%f\t%s\t%m", names, sizeof names - 1);
        for (const char *name = names; *name; name += std::strlen(name) + 1)
            std::printf("frame\t%s\n", name);
    }
}

void printAllocations(const QObject *object)
{
    printAllocation(object);
    const size_t size = __sanitizer_get_allocated_size(object);
    const auto *words = reinterpret_cast<void *const *>(object);
    for (size_t i = 0; i < size / sizeof(void *); ++i) {
        if (__sanitizer_get_ownership(words[i]))
            printAllocation(words[i]);
    }
    std::fflush(stdout);
}
#else
void printAllocations(const QObject *) {}
#endif

void lose(Probe &probe)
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
    bool destroyed = false;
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
        QObject::connect(probe.m_object, &QObject::destroyed, [&destroyed] { destroyed = true; });
        // The lookup on the pool has ended once the name is committed.
        const QDeadlineTimer deadline(10000);
        while (probe.m_object->property("name").toString().isEmpty() && !deadline.hasExpired())
            app.processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (std::strcmp(argv[2], "leak") == 0) {
            printAllocations(probe.m_object);
            lose(probe);
        }
    }
    std::printf("destroyed %s\n", destroyed ? "yes" : "no");
    return 0;
}

#include "leakingview.moc"
