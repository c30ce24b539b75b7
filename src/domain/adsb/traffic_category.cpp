#include "domain/adsb/traffic_category.h"

#include <array>

namespace qm {

namespace {

struct CategoryInfo {
    TrafficCategory value;
    int code;
    const char* label;
    const char* name;
};

// Declaration order; fromCode takes the first match.
constexpr std::array<CategoryInfo, 19> kCategories{{
    {TrafficCategory::noInfo, 0, "Unknown", "noInfo"},
    {TrafficCategory::light, 1, "Light", "light"},
    {TrafficCategory::small, 2, "Small", "small"},
    {TrafficCategory::large, 3, "Large", "large"},
    {TrafficCategory::highVortex, 4, "High Vortex", "highVortex"},
    {TrafficCategory::heavy, 5, "Heavy", "heavy"},
    {TrafficCategory::highlyManeuverable, 6, "Highly Maneuverable", "highlyManeuverable"},
    {TrafficCategory::rotorcraft, 7, "Rotorcraft", "rotorcraft"},
    {TrafficCategory::glider, 9, "Glider", "glider"},
    {TrafficCategory::lighterThanAir, 10, "Lighter Than Air", "lighterThanAir"},
    {TrafficCategory::parachutist, 11, "Parachutist", "parachutist"},
    {TrafficCategory::ultralight, 12, "Ultralight", "ultralight"},
    {TrafficCategory::uav, 14, "UAV", "uav"},
    {TrafficCategory::spaceVehicle, 15, "Space Vehicle", "spaceVehicle"},
    {TrafficCategory::surfaceEmergency, 17, "Surface Emergency", "surfaceEmergency"},
    {TrafficCategory::surfaceService, 18, "Surface Service", "surfaceService"},
    {TrafficCategory::pointObstacle, 19, "Point Obstacle", "pointObstacle"},
    {TrafficCategory::clusterObstacle, 20, "Cluster Obstacle", "clusterObstacle"},
    {TrafficCategory::lineObstacle, 21, "Line Obstacle", "lineObstacle"},
}};

const CategoryInfo& infoOf(TrafficCategory category)
{
    const auto index = static_cast<std::size_t>(category);
    return index < kCategories.size() ? kCategories[index] : kCategories[0];
}

// Category byte → value, built once; the byte is 0-255 on the wire.
const std::array<TrafficCategory, 256>& codeTable()
{
    static const auto table = [] {
        std::array<TrafficCategory, 256> t{};
        t.fill(TrafficCategory::noInfo);
        for (auto it = kCategories.rbegin(); it != kCategories.rend(); ++it) {
            t[static_cast<std::size_t>(it->code)] = it->value;
        }
        return t;
    }();
    return table;
}

} // namespace

namespace TrafficCategories {

int code(TrafficCategory category) { return infoOf(category).code; }

QString label(TrafficCategory category) { return QString::fromLatin1(infoOf(category).label); }

TrafficCategory fromCode(int code)
{
    if (code < 0 || code > 255) {
        return TrafficCategory::noInfo;
    }
    return codeTable()[static_cast<std::size_t>(code)];
}

QString toString(TrafficCategory category)
{
    return QStringLiteral("TrafficCategory.") + QString::fromLatin1(infoOf(category).name);
}

} // namespace TrafficCategories

} // namespace qm
