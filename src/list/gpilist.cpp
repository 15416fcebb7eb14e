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
                [this](const QString &type) { handleInitListComplete(type); })
{}

QString CGPIList::type() const
{
    return gpiTypeName(static_cast<GpiType>(m_currentType));
}

void CGPIList::setType(const QString &type)
{
    m_fetches.request(type);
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
    auto fetch = std::make_shared<Fetch>();
    auto work = [gpis = connection(), fetch, type] {
        gpis->withEnumerator([&](IGpiEnumerator *enumerator) {
            const GpiType listed = gpiTypeFromName(type);
            GpiPool::enterCall("SetTypeMask");
            if (!enumerator || FAILED(enumerator->SetTypeMask(gpiTypeMask(listed))))
                return;
            int cursor = 0;
            qint64 characters = 0;
            OwnedBstr name;
            // A server that never ends its listing stops at the caps.
            for (int round = 0; round < kMaxNames; ++round) {
                int gpiType = -1;
                GpiPool::enterCall("NextGpi");
                // The listing ends when no name comes; a name that comes with
                // a failure code is not the plug-in's and ends it too.
                if (FAILED(enumerator->NextGpi(&cursor, name.reset(), &gpiType))) {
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

void CGPIList::handleInitListComplete(const QString &type)
{
    m_currentType = gpiTypeFromName(type);
    emit initListComplete();
    emit typeChange();
}
