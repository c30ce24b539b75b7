#pragma once

#include "domain/plates/plate.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <vector>

namespace qm {

// The Plates tab: "Loading plates...", the airport's plates by section (Diagrams, Approaches,
// SIDs, STARs, Minimums, Visual, Hot Spots, Other; each in the index's order), or "No Plates
// Available". A row shows the name, the runway, a location badge for georeferenced plates and
// opens the plate when clicked.
class AirportPlatesTab : public QWidget {
    Q_OBJECT
public:
    AirportPlatesTab(const std::vector<Plate>& plates, bool loading, bool hasPlates, const QSet<QString>& georeferenced,
                     std::function<void(const Plate&)> onOpen, QWidget* parent = nullptr);

    // The section headings of the plates, in the order shown.
    static QStringList sectionTitles(const std::vector<Plate>& plates);
};

} // namespace qm
