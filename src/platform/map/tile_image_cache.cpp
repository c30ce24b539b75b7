/*
 * Keeps a recency list and a hash map in step: each map entry holds an iterator to its list node,
 * so a hit or a removal needs no search of the list. Inserts and a changed entry limit end in
 * evict(), which drops from the list's tail. Adding, replacing or dropping a tile raises its
 * source's revision, by which a picture composed earlier can be recognised as stale.
 */
#include "platform/map/tile_image_cache.h"

#include <algorithm>

namespace qm {

TileImageCache::TileImageCache(qint64 maxBytes) : m_maxBytes(maxBytes) {}

// Ids start at 1 and a mapping is never dropped, so an identity gets the same id again after
// removeSource() or clear().
int TileImageCache::sourceId(const QString& identity)
{
    auto it = m_sources.constFind(identity);
    if (it != m_sources.constEnd()) {
        return it.value();
    }
    const int id = m_sources.size() + 1;
    m_sources.insert(identity, id);
    return id;
}

quint64 TileImageCache::revision(int source) const
{
    return source >= 0 && static_cast<std::size_t>(source) < m_revisions.size() ? m_revisions[static_cast<std::size_t>(source)] : 0;
}

void TileImageCache::touch(int source)
{
    if (source < 0) {
        return;
    }
    if (static_cast<std::size_t>(source) >= m_revisions.size()) {
        m_revisions.resize(static_cast<std::size_t>(source) + 1, 0);
    }
    ++m_revisions[static_cast<std::size_t>(source)];
}

// The flat 64 makes null images count against the budget too. A 256 x 256 image at 4 bytes a pixel
// costs 262144 + 64 = 262208.
qint64 TileImageCache::costOf(const QImage& image) { return 64 + (image.isNull() ? 0 : image.sizeInBytes()); }

const QImage* TileImageCache::find(const Key& key)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        return nullptr;
    }
    // Splicing moves the node without invalidating iterators, so the stored order stays usable.
    // The revision stays as it is, since a read changes no tile.
    m_order.splice(m_order.begin(), m_order, it->second.order);
    return &it->second.image;
}

void TileImageCache::insert(const Key& key, const QImage& image)
{
    touch(key.source);
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        m_bytes -= it->second.cost;
        it->second.image = image;
        it->second.cost = costOf(image);
        m_bytes += it->second.cost;
        m_order.splice(m_order.begin(), m_order, it->second.order);
    } else {
        m_order.push_front(key);
        const qint64 cost = costOf(image);
        m_entries.emplace(key, Entry{image, cost, m_order.begin()});
        m_bytes += cost;
    }
    evict();
}

void TileImageCache::evict()
{
    // The newest entry always stays, even when alone it is over the budget.
    const auto overLimit = [this] {
        return m_bytes > m_maxBytes || (m_maxEntries > 0 && m_entries.size() > static_cast<std::size_t>(m_maxEntries));
    };
    while (overLimit() && m_entries.size() > 1) {
        const Key oldest = m_order.back();
        touch(oldest.source);
        auto it = m_entries.find(oldest);
        m_bytes -= it->second.cost;
        m_entries.erase(it);
        m_order.pop_back();
    }
}

void TileImageCache::setMaxEntries(int maxEntries)
{
    m_maxEntries = std::max(0, maxEntries);
    evict();
}

void TileImageCache::removeSource(int source)
{
    touch(source);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->first.source == source) {
            m_bytes -= it->second.cost;
            m_order.erase(it->second.order);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void TileImageCache::clear()
{
    // Counted up, not reset to 0: a reset could bring back a number that an older picture was made
    // with.
    for (quint64& revision : m_revisions) {
        ++revision;
    }
    m_entries.clear();
    m_order.clear();
    m_bytes = 0;
}

} // namespace qm
