// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include "core/creationrunner.h"
#include "core/gpibase.h"

#include <QString>
#include <QStringList>

#include <optional>

// The names of every GPI of one type that the server offers. Each write of
// `type` fetches the list on the plug-in's pool; writes that arrive during a
// fetch collapse into one further fetch for the last of them. A fetch through
// the inherited `name` runs too; whichever of the two was written later
// decides `list`.
class CGPIList : public CGPIBase
{
    Q_OBJECT
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChange)
    Q_PROPERTY(QStringList list READ list NOTIFY listChanged)

public:
    // A listing ends after this many names or this many characters in all.
    static constexpr int kMaxNames = 100000;
    static constexpr qint64 kMaxCharacters = qint64(1) << 22;

    explicit CGPIList(QObject *parent = nullptr);

    QString type() const;
    // Fetches also when the text equals the current type.
    void setType(const QString &type);
    QStringList list() const;

    // Fetches again for the latest type written; for the name when no type was.
    void retry() override;

signals:
    void initListComplete();
    void typeChange();
    void listChanged();

protected:
    // The fetch for the type the name names.
    Run creation(const QString &name) override;
    void settle(const QString &name, const GpiOutcome &outcome) override;

private:
    Run fetch(const QString &type, quint64 ticket);
    void handleInitListComplete(const QString &type, const GpiOutcome &outcome);
    // The status of the fetch of `type` whose `ticket` it had, once neither
    // path still fetches; the names shown decide.
    void settleFetch(const QString &type, quint64 ticket, const GpiOutcome &outcome,
                     bool otherBusy);

    int m_currentType = GPIT_AutoDetect;
    QStringList m_names;
    // A fetch whose write is older than that of the names shown does not
    // replace them.
    quint64 m_shownTicket = 0;
    Status m_shownStatus = Null;
    QString m_shownError;
    // The latest text written to `type`, which retry() fetches again.
    std::optional<QString> m_requestedType;
    CreationRunner m_fetches;
};
