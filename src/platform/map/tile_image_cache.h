#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <list>
#include <unordered_map>
#include <vector>

namespace qm {

// Decoded tile images in memory, least recently used dropped first once the byte budget is
// spent or, when an entry limit is set, once the cache holds more entries than that. A null image stands for a tile the source says is empty (drawn transparent). Tiles are
// keyed by an interned source id (from a layer's identity) and z, x, y. UI thread only.
class TileImageCache {
public:
    struct Key {
        int source = 0;
        int z = 0;
        int x = 0;
        int y = 0;
        bool operator==(const Key&) const = default;
    };

    explicit TileImageCache(qint64 maxBytes = 256LL * 1024 * 1024);

    int sourceId(const QString& identity);

    // The tile's image, marked as recently used; nullptr when absent. The pointer is valid
    // until the next insert.
    const QImage* find(const Key& key);
    bool contains(const Key& key) const { return m_entries.count(key) != 0; }
    void insert(const Key& key, const QImage& image);
    void removeSource(int source);
    void clear();

    // Changes whenever a tile of the source is added, replaced or dropped: a picture made of the
    // source's tiles holds while it stays the same.
    quint64 revision(int source) const;

    qint64 bytes() const { return m_bytes; }
    int count() const { return static_cast<int>(m_entries.size()); }
    qint64 maxBytes() const { return m_maxBytes; }
    // The most entries kept (0: no limit, the byte budget alone decides). Lowering it drops the
    // least recently used at once; the byte budget stays as it is.
    void setMaxEntries(int maxEntries);
    int maxEntries() const { return m_maxEntries; }

private:
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept
        {
            std::size_t h = static_cast<std::size_t>(k.source) * 0x9E3779B97F4A7C15ULL;
            h ^= static_cast<std::size_t>(k.z) + 0x9E3779B9 + (h << 6) + (h >> 2);
            h ^= static_cast<std::size_t>(static_cast<unsigned>(k.x)) * 0xC2B2AE3D27D4EB4FULL + (h << 6) + (h >> 2);
            h ^= static_cast<std::size_t>(static_cast<unsigned>(k.y)) * 0x165667B19E3779F9ULL + (h << 6) + (h >> 2);
            return h;
        }
    };
    struct Entry {
        QImage image;
        qint64 cost;
        std::list<Key>::iterator order;
    };
    static qint64 costOf(const QImage& image);
    void evict();
    void touch(int source);

    qint64 m_maxBytes;
    int m_maxEntries = 0;
    qint64 m_bytes = 0;
    std::list<Key> m_order; // most recent first
    std::unordered_map<Key, Entry, KeyHash> m_entries;
    QHash<QString, int> m_sources;
    std::vector<quint64> m_revisions; // by source id
};

} // namespace qm
