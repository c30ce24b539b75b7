#pragma once

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

namespace qm {

// Products held by key in the order their keys first arrived. Putting under a held key replaces
// that entry in place, so a reload keeps the list's order. Equal when the entries are, in order.
template <typename T>
class StationMap {
public:
    using Entry = std::pair<QString, T>;

    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    const std::vector<Entry>& entries() const { return m_entries; }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    bool contains(const QString& key) const { return m_index.contains(key); }
    const T* find(const QString& key) const
    {
        const auto it = m_index.constFind(key);
        return it == m_index.constEnd() ? nullptr : &m_entries[*it].second;
    }
    void put(const QString& key, T value)
    {
        const auto it = m_index.constFind(key);
        if (it != m_index.constEnd()) {
            m_entries[*it].second = std::move(value);
            return;
        }
        m_index.insert(key, m_entries.size());
        m_entries.emplace_back(key, std::move(value));
    }
    std::vector<QString> keys() const
    {
        std::vector<QString> out;
        out.reserve(m_entries.size());
        for (const Entry& e : m_entries) {
            out.push_back(e.first);
        }
        return out;
    }

    bool operator==(const StationMap& other) const { return m_entries == other.m_entries; }

private:
    std::vector<Entry> m_entries;
    QHash<QString, std::size_t> m_index;
};

} // namespace qm
