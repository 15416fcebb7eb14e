#pragma once

#include "core/gpiinterfaces.h"
#include "core/gpitype.h"

#include <QAtomicInt>
#include <QFuture>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcGpiEnumerator)

// Base of every GPI object: owns the object's enumerator on the GPI server and
// turns each new `name` into a GPI object in the background, one creation at a
// time, the latest waiting name replacing any earlier one.
class CGPIBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(int isValid READ isValid NOTIFY validChanged)

public:
    CGPIBase(QObject *parent, GpiType type);
    ~CGPIBase() override;

    QString name() const;
    void setName(const QString &name);
    int isValid() const;

signals:
    void initComplete();
    void nameChanged();
    void validChanged();

protected:
    // The typed part of a creation, on a pool thread, holding m_mutex for its
    // whole run; returns the name to commit.
    virtual QString initGpi(const QString &name) = 0;

    // Looks up the GPI of this name and of this object's type. *gpi (null on
    // entry) receives the GPI object with one reference, or stays null.
    void createGpiObject(IUnknown **gpi, const QString &name);

    // Looks the GPI up and queries it for one interface; `held` keeps its one
    // reference to the result, which is null after a failed lookup or query.
    template <class Interface>
    void lookupInterface(const QString &name, REFIID iid, Interface *&held);

    // Drops the pending request, cancels a creation still queued in the pool
    // and blocks until a running one has returned. First statement of every
    // typed destructor; may be called more than once.
    void waitForCreation();

    // Each typed constructor names its own initGpi here, as a call that is not
    // virtual: a creation on the pool must not read the vtable, which the
    // object's destructor rewrites before it waits for that creation.
    // Without it the creation dispatches virtually.
    using Creation = std::function<QString(const QString &)>;
    void bindCreation(Creation creation) { m_creation = std::move(creation); }

    IGpiEnumerator *enumerator() const { return m_enumerator; }
    GpiType gpiType() const { return m_type; }

    // Held by every initGpi and by the typed accessors that use the interface.
    mutable QRecursiveMutex m_mutex;

private slots:
    void handleInitComplete();

private:
    void startCreation(const QString &name);
    QString runCreation(const Creation &creation, const QString &name);

    Creation m_creation;
    IGpiEnumerator *m_enumerator = nullptr;
    std::optional<QString> m_pendingRequest;
    QMutex m_requestMutex;
    QFutureWatcher<QString> m_watcher;
    QFuture<QString> m_future;
    // A creation counts as running until its completion has been handled, so
    // that a name set in between waits for it instead of overtaking it.
    bool m_creationRunning = false;
    QString m_runningName;
    QString m_name{QLatin1String("")};
    QAtomicInt m_isValid{0};
    const GpiType m_type;
};

template <class Interface>
void CGPIBase::lookupInterface(const QString &name, REFIID iid, Interface *&held)
{
    IUnknown *gpi = nullptr;
    createGpiObject(&gpi, name);
    Interface *found = nullptr;
    if (gpi && FAILED(gpi->QueryInterface(iid, reinterpret_cast<void **>(&found))))
        found = nullptr;
    if (found != held) {
        if (held)
            held->Release();
        held = found;
    } else if (found) {
        found->Release();
    }
    if (gpi)
        gpi->Release();
}
