#pragma once

#include <QSet>
#include <QString>

#include <cstddef>
#include <string_view>
#include <vector>

namespace qm {

// Duplicate keys (LogbookDuplicateKey) held in one buffer of UTF-16 code units and found by an
// open-addressed table of their hashes: an import checks 10,000 flights against 10,000 stored
// ones, and each key a text of its own in a QSet costs an allocation and a free, as much as
// making the key.
class DuplicateKeySet {
public:
    // Room for this many keys without growing.
    explicit DuplicateKeySet(std::size_t expected);

    bool contains(std::u16string_view key) const { return m_slots[find(key, hash(key))] != 0; }
    // Keeps a copy of the key; false when it is held already.
    bool insert(std::u16string_view key);
    std::size_t size() const { return m_entries.size(); }
    QSet<QString> toSet() const;

private:
    struct Entry {
        std::size_t start;
        std::size_t size;
        std::size_t hash;
    };

    static std::size_t hash(std::u16string_view key);
    std::u16string_view keyOf(const Entry& e) const { return std::u16string_view(m_units.data() + e.start, e.size); }
    // The slot holding the key, or the empty one where it would go.
    std::size_t find(std::u16string_view key, std::size_t h) const;
    void grow();

    std::vector<char16_t> m_units;
    std::vector<Entry> m_entries;
    // An entry's index and one; 0 for an empty slot. Never more than half full.
    std::vector<std::size_t> m_slots;
};

} // namespace qm
