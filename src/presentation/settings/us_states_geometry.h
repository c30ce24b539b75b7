#pragma once

#include <QByteArray>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

// Where a state's code is drawn: the mean of the vertices of its largest outline, and that
// outline's width, in map units (the map's width is 1).
struct StateLabelInfo {
    QPointF center;
    double width = 0.0;
};

// The state outlines of "assets/geo/us_states_albers.json": already projected, x from 0 to 1
// left to right, y from 0 downward to 1 / aspect. States keep the asset's order, in which they are
// drawn and searched.
class UsStatesGeometry {
public:
    using Ring = std::vector<QPointF>;
    struct State {
        QString code;
        std::vector<Ring> rings;
        StateLabelInfo label;
    };

    static inline const QString kResourcePath = QStringLiteral(":/qm/geo/us_states_albers.json");

    // The process's one geometry, read from the resource at the first call; a failed read stays
    // failed (null) for the process.
    static std::shared_ptr<const UsStatesGeometry> load();
    // Parses the asset's JSON; null when it is not the asset's layout (no aspect, a state without
    // rings, a point whose first two elements are not numbers).
    static std::shared_ptr<const UsStatesGeometry> fromJson(const QByteArray& json);

    double aspect() const { return m_aspect; }
    const std::vector<State>& states() const { return m_states; }

    static StateLabelInfo labelInfoFor(const std::vector<Ring>& rings);
    // Even-odd crossing test of a ray towards larger x.
    static bool pointInRing(const Ring& ring, QPointF point);
    // With a tolerance and a small-width limit above 0, the state narrower than the limit whose
    // label centre is nearest to the point (strictly within the tolerance; the earlier state on a
    // tie); else the first state one of whose rings holds the point; else none.
    std::optional<QString> stateAtPoint(QPointF point, double tolerance, double smallWidth) const;

private:
    double m_aspect = 1.0;
    std::vector<State> m_states;
};

} // namespace qm
