// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "list/gpilist.h"

#include "core/gpipool.h"
#include "core/ownedbstr.h"

namespace {

struct Fetch
{
    QStringList names;
};

} // namespace

CGPIList::CGPIList(QObject *parent)
    : CGPIBase(parent, GPIT_AutoDetect),
      m_fetches([this](const QString &type) { return fetch(type, m_fetches.ticket()); },
                [this](const QString &type, const GpiOutcome &outcome) {
                    handleInitListComplete(type, outcome);
                })
{}

QString CGPIList::type() const
{
    return gpiTypeName(static_cast<GpiType>(m_currentType));
}

void CGPIList::setType(const QString &type)
{
    m_requestedType = type;
    m_fetches.request(type);
}

void CGPIList::retry()
{
    if (m_requestedType)
        m_fetches.request(*m_requestedType);
    else
        CGPIBase::retry();
}

QStringList CGPIList::list() const
{
    return m_names;
}

CGPIBase::Run CGPIList::creation(const QString &name)
{
    return fetch(name, creationTicket());
}

CGPIBase::Run CGPIList::fetch(const QString &type, quint64 ticket)
{
    setStatus(Loading);
    auto fetch = std::make_shared<Fetch>();
    auto work = [gpis = connection(), fetch, type] {
        gpis->withEnumerator([&](IGpiEnumerator *enumerator) {
            const GpiType listed = gpiTypeFromName(type);
            if (!enumerator || FAILED(GpiOutcome::call("SetTypeMask", [&] {
                    return enumerator->SetTypeMask(gpiTypeMask(listed));
                })))
                return;
            int cursor = 0;
            qint64 characters = 0;
            OwnedBstr name;
            // A server that never ends its listing stops at the caps.
            for (int round = 0; round < kMaxNames; ++round) {
                int gpiType = -1;
                // The listing ends when no name comes; a name that comes with
                // a failure code is not the plug-in's and ends it too.
                if (FAILED(GpiOutcome::call("NextGpi", [&] {
                        return enumerator->NextGpi(&cursor, name.reset(), &gpiType);
                    }))) {
                    name.forget();
                    break;
                }
                if (name.isNull())
                    break;
                if (gpiType != listed)
                    continue;
                const QString text = name.toQString();
                characters += text.size();
                if (characters > kMaxCharacters)
                    break;
                fetch->names.append(text);
            }
        });
    };
    return {work, [this, fetch, ticket] {
                if (ticket < m_shownTicket)
                    return;
                m_shownTicket = ticket;
                m_names = fetch->names;
                emit listChanged();
            }};
}

void CGPIList::settle(const QString &name, const GpiOutcome &outcome)
{
    settleFetch(name, creationTicket(), outcome, m_fetches.busy());
}

void CGPIList::settleFetch(const QString &type, quint64 ticket, const GpiOutcome &outcome,
                           bool otherBusy)
{
    // A fetch that stopped short of its apply still has the latest word.
    if (ticket >= m_shownTicket) {
        m_shownTicket = ticket;
        const GpiType listed = gpiTypeFromName(type);
        m_shownStatus = outcome.lookup() == GpiOutcome::Lookup::NoServer ? NoServer
                        : outcome.failed()                               ? Error
                                                                         : Ready;
        m_shownError =
            m_shownStatus == Ready
                ? QString()
                : outcome.describe(QStringLiteral("the %1 list").arg(gpiTypeName(listed)), listed);
    }
    // The other path's fetch will end the loading.
    if (!otherBusy)
        setStatus(m_shownStatus, m_shownError);
}

void CGPIList::handleInitListComplete(const QString &type, const GpiOutcome &outcome)
{
    m_currentType = gpiTypeFromName(type);
    settleFetch(type, m_fetches.ticket(), outcome, creationBusy());
    emit initListComplete();
    emit typeChange();
}
