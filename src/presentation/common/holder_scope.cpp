#include "presentation/common/holder_scope.h"

#include <QWidget>

namespace qm {

HolderScope::HolderScope(QWidget* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("holder_scope"));
}

HolderScope::~HolderScope() { closeAll(); }

QWidget* HolderScope::owner() const { return qobject_cast<QWidget*>(parent()); }

HolderScope* HolderScope::nearest(const QWidget* from)
{
    for (const QWidget* w = from; w; w = w->parentWidget()) {
        if (auto* scope = w->findChild<HolderScope*>(QString(), Qt::FindDirectChildrenOnly)) {
            return scope;
        }
    }
    return nullptr;
}

HolderScope* HolderScope::enclosing() const
{
    const QWidget* w = owner();
    return w ? nearest(w->parentWidget()) : nullptr;
}

BlocBase* HolderScope::lookup(const std::type_index& type)
{
    const auto it = m_entries.find(type);
    if (it == m_entries.end()) {
        return nullptr;
    }
    Entry& entry = it->second;
    if (entry.given) {
        return entry.given;
    }
    if (!entry.made && entry.make) {
        // Made before being recorded, so a holder whose first events look up another holder of
        // this scope finds it made in the right order.
        auto holder = entry.make();
        if (!holder) {
            return nullptr;
        }
        Entry& again = m_entries.at(type);
        again.made = std::move(holder);
        m_madeOrder.push_back(type);
        return again.made.get();
    }
    return entry.made.get();
}

void HolderScope::replace(const std::type_index& type, Entry entry)
{
    const auto it = m_entries.find(type);
    if (it != m_entries.end() && it->second.made) {
        it->second.made->close();
        std::erase(m_madeOrder, type);
    }
    m_entries[type] = std::move(entry);
}

void HolderScope::closeAll()
{
    while (!m_madeOrder.empty()) {
        const auto type = m_madeOrder.back();
        m_madeOrder.pop_back();
        auto it = m_entries.find(type);
        if (it != m_entries.end() && it->second.made) {
            std::unique_ptr<BlocBase> holder = std::move(it->second.made);
            holder->close();
        }
    }
}

} // namespace qm
