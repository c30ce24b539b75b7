#include "presentation/common/label_placer.h"

#include <algorithm>

namespace qm {

bool LabelPlacer::isFree(const QRectF& box) const
{
    if (!m_bounds.contains(box)) {
        return false;
    }
    return std::none_of(m_taken.begin(), m_taken.end(), [&box](const QRectF& taken) { return taken.intersects(box); });
}

std::optional<QRectF> LabelPlacer::place(const std::vector<QRectF>& candidates)
{
    for (const QRectF& box : candidates) {
        if (isFree(box)) {
            m_taken.push_back(box);
            return box;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<QRectF>> LabelPlacer::placeTogether(const std::vector<std::vector<QRectF>>& arrangements)
{
    for (const std::vector<QRectF>& boxes : arrangements) {
        bool free = true;
        for (size_t i = 0; free && i < boxes.size(); ++i) {
            free = isFree(boxes[i]);
            for (size_t j = i + 1; free && j < boxes.size(); ++j) {
                free = !boxes[i].intersects(boxes[j]);
            }
        }
        if (free) {
            m_taken.insert(m_taken.end(), boxes.begin(), boxes.end());
            return boxes;
        }
    }
    return std::nullopt;
}

} // namespace qm
