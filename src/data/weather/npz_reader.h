#pragma once

#include "data/weather/npy_array.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace qm {

// The arrays of one archive by name, in archive order.
class NpzArrays {
public:
    // Replaces the array of an existing name in place, else appends.
    void insert(const QString& name, NpyArray array);
    const NpyArray* find(const QString& name) const;
    bool contains(const QString& name) const { return find(name) != nullptr; }
    QStringList names() const;
    qsizetype size() const { return static_cast<qsizetype>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    std::vector<std::pair<QString, NpyArray>> m_entries;
    QHash<QString, std::size_t> m_index; // name to position in m_entries
};

// The bounds on what an archive may expand to. An entry's size is checked against them before
// it is inflated, so a hostile archive cannot claim unbounded memory.
struct NpzLimits {
    // The largest array the element guard admits (33,554,432 eight-byte elements) and its header.
    qint64 maxEntryBytes = 33'554'432LL * 8 + 1024 * 1024;
    qint64 maxArchiveBytes = 512LL * 1024 * 1024;
    // A weather archive holds a handful of arrays; folders count too.
    qint64 maxEntries = 1024;
};

// Decodes a NumPy .npz archive (a ZIP of .npy entries). Pure: no files, no state; safe on any
// thread. Throws NpzFormatException at the first fault.
NpzArrays decodeNpz(const QByteArray& archive, const NpzLimits& limits = {});

// Decodes one .npy array; entryName only labels the messages. The array views the bytes.
// Throws NpzFormatException.
NpyArray decodeNpy(const QByteArray& bytes, const QString& entryName);

} // namespace qm
