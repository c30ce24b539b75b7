/*
 * Holds rendered plate pages in memory as a list ordered by use, with a running byte total that
 * changes whenever the list does. A lookup that hits moves its entry to the front, so trimming can
 * drop pictures from the back until the total fits the budget. An empty identity, which is what a
 * file that is not there yields, misses in both lookups and is refused on insert.
 */
#include "data/plates/plate_picture_cache.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace qm {

PlatePictureCache::PlatePictureCache(qint64 budgetBytes) : m_budget(budgetBytes) {}

PlatePictureCache& PlatePictureCache::shared()
{
    static PlatePictureCache cache;
    return cache;
}

QString PlatePictureCache::fileIdentity(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        return {};
    }
    return info.absoluteFilePath() + QLatin1Char('\n') + QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('\n') +
           QString::number(info.size());
}

std::optional<QImage> PlatePictureCache::find(const QString& identity, int page, QSize size)
{
    if (identity.isEmpty()) {
        return std::nullopt;
    }
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->identity == identity && it->page == page && it->image.size() == size) {
            // Splice relinks the node without copying the entry, and returning at once means the
            // moved iterator is not used to go on.
            m_entries.splice(m_entries.begin(), m_entries, it);
            return m_entries.front().image;
        }
    }
    return std::nullopt;
}

std::optional<QImage> PlatePictureCache::findClosest(const QString& identity, int page, QSize size, double tolerance)
{
    if (identity.isEmpty() || size.isEmpty()) {
        return std::nullopt;
    }
    // The larger of the two sides' relative differences: for a wanted 1000x800, a held 950x780 is
    // off by max(0.05, 0.025) = 0.05. The isEmpty check above keeps the divisors from being zero.
    const auto off = [size](QSize other) {
        return std::max(std::abs(other.width() - size.width()) / double(size.width()),
                        std::abs(other.height() - size.height()) / double(size.height()));
    };
    auto best = m_entries.end();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        // The strict comparison lets the more recently used of two equally close pictures win.
        if (it->identity == identity && it->page == page && off(it->image.size()) <= tolerance &&
            (best == m_entries.end() || off(it->image.size()) < off(best->image.size()))) {
            best = it;
        }
    }
    if (best == m_entries.end()) {
        return std::nullopt;
    }
    m_entries.splice(m_entries.begin(), m_entries, best);
    return m_entries.front().image;
}

void PlatePictureCache::insert(const QString& identity, int page, const QImage& image)
{
    if (identity.isEmpty() || image.isNull() || image.sizeInBytes() > m_budget) {
        return;
    }
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->identity == identity && it->page == page && it->image.size() == image.size()) {
            // Subtracted before the erase, while the entry can still be read.
            m_bytes -= it->image.sizeInBytes();
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    m_entries.push_front(Entry{identity, page, image});
    m_bytes += image.sizeInBytes();
    trim();
}

void PlatePictureCache::setBudget(qint64 budgetBytes)
{
    m_budget = budgetBytes;
    trim();
}

void PlatePictureCache::clear()
{
    m_entries.clear();
    m_bytes = 0;
}

void PlatePictureCache::trim()
{
    while (m_bytes > m_budget && !m_entries.empty()) {
        m_bytes -= m_entries.back().image.sizeInBytes();
        m_entries.pop_back();
    }
}

} // namespace qm
