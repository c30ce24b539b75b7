#pragma once

#include "presentation/notam/notam_state.h"

#include <QWidget>

#include <functional>

namespace qm {

// The NOTAMs tab: nothing before a load; a head (bell, "NOTAMS", the count once loaded, a search
// button); then a progress ring, "Failed to load NOTAMs", "No active NOTAMs", or the FDC box
// followed by the NOTAMs grouped by feature (FDC NOTAMs again in their group; Other last).
class AirportNotamsTab : public QWidget {
    Q_OBJECT
public:
    AirportNotamsTab(const NotamState& state, std::function<void()> onSearch, QWidget* parent = nullptr);

    // The groups in the order shown.
    static std::vector<std::pair<NotamFeature, std::vector<Notam>>> orderedGroups(const NotamState& state);
};

} // namespace qm
