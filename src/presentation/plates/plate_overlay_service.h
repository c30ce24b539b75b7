#pragma once

#include "domain/plates/plate.h"
#include "domain/plates/plate_georef.h"

#include <QObject>

#include <optional>
#include <utility>

namespace qm {

// The hand-off of a plate from the plate viewer to the moving map: "Show on Map" leaves the plate
// and its georeference here and the map, listening, takes them out. Holds at most one pending
// pair; a newer one replaces it. One per process (the container's).
class PlateOverlayService : public QObject {
    Q_OBJECT
public:
    using Pending = std::pair<std::optional<Plate>, std::optional<PlateGeoref>>;

    explicit PlateOverlayService(QObject* parent = nullptr) : QObject(parent) {}

    // Stores both, replacing a pair not yet taken, and tells the listeners.
    void setPendingOverlay(const Plate& plate, const PlateGeoref& georef);
    // The pending pair, each possibly none; empties both. Tells no one.
    Pending consumePending();
    // Empties both; tells no one.
    void clearPending();

    const std::optional<Plate>& pendingPlate() const { return m_plate; }
    const std::optional<PlateGeoref>& pendingGeoref() const { return m_georef; }

Q_SIGNALS:
    void changed();

private:
    std::optional<Plate> m_plate;
    std::optional<PlateGeoref> m_georef;
};

} // namespace qm
