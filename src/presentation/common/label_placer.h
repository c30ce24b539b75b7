#pragma once

#include <QRectF>

#include <optional>
#include <vector>

namespace qm {

// Keeps the texts of a drawing apart: each label takes the first of its candidate boxes that
// lies inside the canvas and clear of everything taken before it. Ask for the labels a pilot
// needs most first; a label with no free place is left out rather than drawn over another.
class LabelPlacer {
public:
    explicit LabelPlacer(QRectF bounds) : m_bounds(bounds) {}

    // Marks an area (a fix marker, the north arrow) that no label may cover.
    void block(const QRectF& area) { m_taken.push_back(area); }
    std::optional<QRectF> place(const std::vector<QRectF>& candidates);
    // The same for labels that move together (a target's altitude tag and call sign): the first
    // arrangement whose boxes are all free and clear of one another.
    std::optional<std::vector<QRectF>> placeTogether(const std::vector<std::vector<QRectF>>& arrangements);
    bool isFree(const QRectF& box) const;

private:
    QRectF m_bounds;
    std::vector<QRectF> m_taken;
};

} // namespace qm
