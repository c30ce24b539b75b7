#include "presentation/approach/approach_label_placer.h"

#include <algorithm>

namespace qm {

bool ApproachLabelPlacer::isFree(const QRectF& box) const
{
    if (!m_bounds.contains(box)) {
        return false;
    }
    return std::none_of(m_taken.begin(), m_taken.end(), [&box](const QRectF& taken) { return taken.intersects(box); });
}

std::optional<QRectF> ApproachLabelPlacer::place(const std::vector<QRectF>& candidates)
{
    for (const QRectF& box : candidates) {
        if (isFree(box)) {
            m_taken.push_back(box);
            return box;
        }
    }
    return std::nullopt;
}

} // namespace qm
