#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <list>
#include <optional>

namespace qm {

// The pictures of the plate pages last shown, so that a plate opened again is on screen at once
// instead of after the engine's half second. A picture is found by the file it was drawn from
// (its path, modification time and size: a plate of a new cycle under the same path is drawn
// anew), the page and the picture's size. The pictures held take at most the budget's bytes; the
// least recently used go first. Call from the UI thread only.
class PlatePictureCache {
public:
    // Five whole-page renders of a letter plate at the viewer's 2,400 px.
    static constexpr qint64 kDefaultBudgetBytes = 96LL * 1024 * 1024;

    explicit PlatePictureCache(qint64 budgetBytes = kDefaultBudgetBytes);

    // The one the plate viewer uses.
    static PlatePictureCache& shared();

    // What a picture of the file is filed under now; empty when the file is not there.
    static QString fileIdentity(const QString& path);

    // The picture of that page at that size, if held (it becomes the most recently used).
    std::optional<QImage> find(const QString& identity, int page, QSize size);
    // The picture of that page closest in size to size whose sides are each within tolerance (a
    // fraction) of size's, if held; that size itself when held.
    std::optional<QImage> findClosest(const QString& identity, int page, QSize size, double tolerance);
    // Holds image for the page at its size, in place of the one held before and beside the page's
    // pictures of other sizes. A picture larger than the whole budget is not held.
    void insert(const QString& identity, int page, const QImage& image);

    qint64 bytes() const { return m_bytes; }
    int count() const { return int(m_entries.size()); }
    qint64 budget() const { return m_budget; }
    void setBudget(qint64 budgetBytes);
    void clear();

private:
    struct Entry {
        QString identity;
        int page = 0;
        QImage image;
    };

    void trim();

    qint64 m_budget;
    qint64 m_bytes = 0;
    // The most recently used first.
    std::list<Entry> m_entries;
};

} // namespace qm
