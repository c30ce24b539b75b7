/*
 * Stores the keys' code units end to end in one buffer, with an entry giving each key's start,
 * length and hash, and finds them through a table of slots probed one after another. insert goes
 * through find, which stops at the key or at the first empty slot. Slots refer to entries by index
 * and entries to code units by offset, so both stay valid when the vectors reallocate.
 */
#include "data/logbook/duplicate_key_set.h"

#include <QHashFunctions>
#include <QStringView>

namespace qm {

DuplicateKeySet::DuplicateKeySet(std::size_t expected)
{
    std::size_t slots = 16;
    // The count stays a power of two, since hash & (slots - 1) picks the slot; 100 expected keys
    // give 256.
    while (slots < 2 * expected) {
        slots *= 2;
    }
    m_slots.assign(slots, 0);
    m_entries.reserve(expected);
    // A key is some 30 code units.
    m_units.reserve(expected * 32);
}

bool DuplicateKeySet::insert(std::u16string_view key)
{
    const std::size_t h = hash(key);
    const std::size_t slot = find(key, h);
    if (m_slots[slot] != 0) {
        return false;
    }
    m_entries.push_back({m_units.size(), key.size(), h});
    m_units.insert(m_units.end(), key.begin(), key.end());
    m_slots[slot] = m_entries.size();
    // With 16 slots the ninth key doubles the table. The empty slots this leaves are what ends
    // find's loop for a missing key.
    if (2 * m_entries.size() > m_slots.size()) {
        grow();
    }
    return true;
}

QSet<QString> DuplicateKeySet::toSet() const
{
    QSet<QString> keys;
    keys.reserve(static_cast<qsizetype>(m_entries.size()));
    for (const Entry& e : m_entries) {
        keys.insert(QString(reinterpret_cast<const QChar*>(m_units.data() + e.start), static_cast<qsizetype>(e.size)));
    }
    return keys;
}

std::size_t DuplicateKeySet::hash(std::u16string_view key)
{
    // With the process's seed, as a QSet of the keys hashes them: a file made for its keys to
    // collide cannot know it.
    return qHash(QStringView(key.data(), static_cast<qsizetype>(key.size())), QHashSeed::globalSeed());
}

std::size_t DuplicateKeySet::find(std::u16string_view key, std::size_t h) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
        const std::size_t held = m_slots[slot];
        if (held == 0) {
            return slot;
        }
        const Entry& e = m_entries[held - 1];
        if (e.hash == h && keyOf(e) == key) {
            return slot;
        }
    }
}

void DuplicateKeySet::grow()
{
    m_slots.assign(m_slots.size() * 2, 0);
    const std::size_t mask = m_slots.size() - 1;
    // Held keys are distinct, so the stored hashes are enough and no key is compared.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        std::size_t slot = m_entries[i].hash & mask;
        while (m_slots[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        m_slots[slot] = i + 1;
    }
}

} // namespace qm
