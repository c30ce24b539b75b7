#pragma once

#include "source_records.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm::datapack {

// Finds the U.S. state (USPS code) a point lies in, from the Census Bureau's state outlines
// (us-atlas "states-10m.json", a TopoJSON file GDAL reads). Rings are held as plain vectors
// with their boxes; a point is in a state when it is inside an odd number of its rings.
class StateLocator {
public:
    struct Ring {
        std::vector<GeoPoint> points;
        double south = 90, north = -90, west = 180, east = -180;
    };
    struct State {
        QString code;
        QString name;
        std::vector<Ring> rings;
        double south = 90, north = -90, west = 180, east = -180;
    };

    // Throws SourceError when the file cannot be read as outlines.
    static StateLocator load(const QString& path);
    static StateLocator fromStates(std::vector<State> states);

    std::optional<QString> stateAt(const GeoPoint& p) const;
    // The state with an outline point within `maxDegrees` (of latitude) of p, the nearest first.
    std::optional<QString> stateNear(const GeoPoint& p, double maxDegrees) const;
    const std::vector<State>& states() const { return m_states; }
    // The USPS code of a state's name ("California" is "CA"); empty when unknown.
    static QString codeForName(const QString& name);

private:
    std::vector<State> m_states;
};

} // namespace qm::datapack
