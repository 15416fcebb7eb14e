#pragma once

#include "core/gpibase.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

// The names of every GPI of one type that the server offers. Each write of
// `type` fetches the list on a pool thread; writes that arrive during a fetch
// collapse into one further fetch for the last of them.
class CGPIList : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChange)
    Q_PROPERTY(QStringList list READ list NOTIFY listChanged)

public:
    explicit CGPIList(QObject *parent = nullptr);
    ~CGPIList() override;

    QString type() const;
    // Fetches also when the text equals the current type.
    void setType(const QString &type);
    QStringList list() const;

signals:
    void initListComplete();
    void typeChange();
    void listChanged();

protected:
    // The fetch: rebuilds the names for the type the text names; returns the
    // text unchanged.
    QString initGpi(const QString &type) override;

private slots:
    void handleInitListComplete();

private:
    void startFetch(const QString &type);

    // The type text of a write that waits for the running fetch.
    std::optional<QString> m_pendingListRequest;
    QMutex m_listRequestMutex;
    QFutureWatcher<QString> m_watcher;
    QFuture<QString> m_currentFetch;
    int m_currentType = GPIT_AutoDetect;
    QStringList m_names;
    // From the start of a fetch until its completion has been handled; only
    // touched on the list's thread.
    bool m_fetchOutstanding = false;
};
