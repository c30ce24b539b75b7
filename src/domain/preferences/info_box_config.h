#pragma once

#include "domain/common/enum_names.h"

#include <QJsonArray>
#include <QString>

#include <vector>

namespace qm {

enum class InfoBoxType {
    heading,
    groundSpeed,
    altitude,
    distanceToNext,
    bearingToNext,
    eteToNext,
    distanceRemaining,
    eteRemaining,
    crossTrackError,
    nextWaypoint,
};

// Stored by the member name ("heading", "groundSpeed", …).
template <>
struct EnumNames<InfoBoxType> {
    static constexpr std::string_view type = "InfoBoxType";
    static constexpr std::array<std::string_view, 10> members = {"heading", "groundSpeed", "altitude", "distanceToNext",
        "bearingToNext", "eteToNext", "distanceRemaining", "eteRemaining", "crossTrackError", "nextWaypoint"};
};

// gps boxes need only a position fix; navigation boxes need an active route.
enum class InfoBoxCategory { gps, navigation };

InfoBoxCategory category(InfoBoxType type);
bool requiresNavigation(InfoBoxType type);

// The ordered info boxes shown on the map, left to right.
class InfoBoxConfig {
public:
    InfoBoxConfig() : InfoBoxConfig(defaults()) {}
    explicit InfoBoxConfig(std::vector<InfoBoxType> enabledBoxes) : m_enabledBoxes(std::move(enabledBoxes)) {}

    static InfoBoxConfig defaults();
    // Keeps, in order, every element that is exactly a member name; skips the rest silently.
    static InfoBoxConfig fromJson(const QJsonArray& json);
    QJsonArray toJson() const;

    const std::vector<InfoBoxType>& enabledBoxes() const { return m_enabledBoxes; }
    // The enabled gps boxes in configured order (shown while no route is active).
    std::vector<InfoBoxType> gpsBoxes() const;
    bool isEnabled(InfoBoxType type) const;
    // Removes the type when present, else appends it at the end.
    InfoBoxConfig toggleBox(InfoBoxType type) const;
    // Drag-to-reorder: newIndex counts the dragged item's old place.
    InfoBoxConfig reorder(int oldIndex, int newIndex) const;

    bool operator==(const InfoBoxConfig&) const = default;

private:
    std::vector<InfoBoxType> m_enabledBoxes;
};

} // namespace qm
