#pragma once

#include <QPointF>

#include <optional>
#include <vector>

namespace qm {

// Segment i joins screen points i and i + 1.
struct SegmentHitResult {
    int segmentIndex = 0;
    bool operator==(const SegmentHitResult&) const = default;
};

// The route segment under the pointer (within 20 logical pixels), so the route can be reshaped by
// dragging it; the earlier segment wins a tie.
std::optional<SegmentHitResult> findNearestSegment(QPointF pointer, const std::vector<QPointF>& points);

} // namespace qm
