#pragma once

#include "core/utils/lat_lng_bounds.h"

#include <QString>

#include <cmath>
#include <list>
#include <optional>

namespace qm {

// One stored grid with the request it answered.
template <typename T>
struct GridCacheEntry {
    T value;
    LatLngBounds bounds;
    double zoom = 0.0;
    int hour = 0;
    QString level;
    qint64 fetchedAtMs = 0;
};

// The map's few recently fetched grids (at most 6, each for 20 minutes), found again for a view
// they still cover with a margin at a zoom close enough. Not thread-safe; one per map screen.
template <typename T>
class GridLruCache {
public:
    static constexpr int kMaxEntries = 6;
    static constexpr double kZoomTolerance = 1.5;
    static constexpr qint64 kMaxAgeMs = 20 * 60 * 1000;

    // The most recently used fresh entry that answers the request, made the most recent; stale
    // entries met on the way are dropped.
    //
    // The stored box must hold the request with a quarter of the request's size to spare on
    // every side, except on a side where the stored box already reaches the coverage edge:
    // nothing lies beyond it to pan into, and without this a zoomed-out view touching the
    // edge would refetch on every pan. The coverage edges are given by the caller.
    std::optional<GridCacheEntry<T>> find(int hour, const QString& level, qint64 nowMs, const LatLngBounds& request, double zoom,
        const std::optional<LatLngBounds>& coverage = std::nullopt)
    {
        for (auto it = m_entries.end(); it != m_entries.begin();) {
            --it;
            if (nowMs - it->fetchedAtMs > kMaxAgeMs) {
                it = m_entries.erase(it);
                continue;
            }
            if (answers(*it, hour, level, request, zoom, coverage)) {
                GridCacheEntry<T> hit = *it;
                m_entries.splice(m_entries.end(), m_entries, it);
                return hit;
            }
        }
        return std::nullopt;
    }

    void put(T value, const LatLngBounds& bounds, int hour, const QString& level, qint64 fetchedAtMs, double zoom)
    {
        m_entries.remove_if([&](const GridCacheEntry<T>& e) {
            return e.hour == hour && e.level == level && e.bounds.south == bounds.south && e.bounds.north == bounds.north &&
                   e.bounds.west == bounds.west && e.bounds.east == bounds.east;
        });
        m_entries.push_back(GridCacheEntry<T>{std::move(value), bounds, zoom, hour, level, fetchedAtMs});
        while (static_cast<int>(m_entries.size()) > kMaxEntries) {
            m_entries.pop_front();
        }
    }

    int size() const { return static_cast<int>(m_entries.size()); }

    // Whether a stored box answers a request box (the quarter margin, eased at coverage edges).
    static bool holdsWithMargin(const LatLngBounds& stored, const LatLngBounds& request, const std::optional<LatLngBounds>& coverage)
    {
        const double q = (request.north - request.south) * 0.25;
        const double p = (request.east - request.west) * 0.25;
        auto side = [](double storedEdge, double coverageEdge) { return storedEdge == coverageEdge; };
        const bool southOk = coverage && side(stored.south, coverage->south) ? request.south >= stored.south : request.south >= stored.south + q;
        const bool northOk = coverage && side(stored.north, coverage->north) ? request.north <= stored.north : request.north <= stored.north - q;
        const bool westOk = coverage && side(stored.west, coverage->west) ? request.west >= stored.west : request.west >= stored.west + p;
        const bool eastOk = coverage && side(stored.east, coverage->east) ? request.east <= stored.east : request.east <= stored.east - p;
        return southOk && northOk && westOk && eastOk;
    }

private:
    static bool answers(const GridCacheEntry<T>& e, int hour, const QString& level, const LatLngBounds& request, double zoom,
        const std::optional<LatLngBounds>& coverage)
    {
        return e.hour == hour && e.level == level && std::abs(e.zoom - zoom) < kZoomTolerance && holdsWithMargin(e.bounds, request, coverage);
    }

    std::list<GridCacheEntry<T>> m_entries;
};

} // namespace qm
