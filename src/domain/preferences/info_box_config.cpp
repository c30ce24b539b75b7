/*
 * Sorts info box types into categories and edits the ordered list of enabled boxes. toggleBox and
 * reorder work on a copy and return a new InfoBoxConfig, so the object they are called on stays as
 * it was. fromJson and toJson carry the list through its stored names in the same order.
 */
#include "domain/preferences/info_box_config.h"

#include <algorithm>
#include <array>

namespace qm {

InfoBoxCategory category(InfoBoxType type)
{
    switch (type) {
    case InfoBoxType::heading:
    case InfoBoxType::groundSpeed:
    case InfoBoxType::altitude:
        return InfoBoxCategory::gps;
    // A type added to the enum without its own case lands here.
    default:
        return InfoBoxCategory::navigation;
    }
}

bool requiresNavigation(InfoBoxType type) { return category(type) == InfoBoxCategory::navigation; }

// Must build through the vector constructor: the default constructor delegates to defaults(), so
// using it here would recurse.
InfoBoxConfig InfoBoxConfig::defaults()
{
    return InfoBoxConfig({InfoBoxType::heading, InfoBoxType::groundSpeed, InfoBoxType::altitude, InfoBoxType::nextWaypoint,
                          InfoBoxType::distanceToNext, InfoBoxType::bearingToNext, InfoBoxType::eteToNext,
                          InfoBoxType::eteRemaining});
}

// An array without a known name gives an empty list, not the defaults, and repeated names stay
// repeated.
InfoBoxConfig InfoBoxConfig::fromJson(const QJsonArray& json)
{
    std::vector<InfoBoxType> boxes;
    for (const QJsonValue& element : json) {
        if (!element.isString()) {
            continue;
        }
        if (const std::optional<InfoBoxType> type = enumFromStored<InfoBoxType>(element.toString())) {
            boxes.push_back(*type);
        }
    }
    return InfoBoxConfig(std::move(boxes));
}

QJsonArray InfoBoxConfig::toJson() const
{
    QJsonArray json;
    for (InfoBoxType type : m_enabledBoxes) {
        json.append(storedText(type));
    }
    return json;
}

std::vector<InfoBoxType> InfoBoxConfig::gpsBoxes() const
{
    std::vector<InfoBoxType> boxes;
    std::copy_if(m_enabledBoxes.begin(), m_enabledBoxes.end(), std::back_inserter(boxes),
                 [](InfoBoxType t) { return category(t) == InfoBoxCategory::gps; });
    return boxes;
}

bool InfoBoxConfig::isEnabled(InfoBoxType type) const
{
    return std::find(m_enabledBoxes.begin(), m_enabledBoxes.end(), type) != m_enabledBoxes.end();
}

InfoBoxConfig InfoBoxConfig::toggleBox(InfoBoxType type) const
{
    std::vector<InfoBoxType> boxes = m_enabledBoxes;
    if (isEnabled(type)) {
        // Erases every copy, since fromJson can let a type in twice.
        std::erase(boxes, type);
    } else {
        boxes.push_back(type);
    }
    return InfoBoxConfig(std::move(boxes));
}

InfoBoxConfig InfoBoxConfig::reorder(int oldIndex, int newIndex) const
{
    const int size = static_cast<int>(m_enabledBoxes.size());
    if (oldIndex < 0 || oldIndex >= size) {
        return *this;
    }
    std::vector<InfoBoxType> boxes = m_enabledBoxes;
    const InfoBoxType moved = boxes[oldIndex];
    boxes.erase(boxes.begin() + oldIndex);
    // Erasing shifted later boxes down by one: moving 0 to 2 in A B C D inserts at 1 and gives B A
    // C D.
    int target = oldIndex < newIndex ? newIndex - 1 : newIndex;
    target = std::clamp(target, 0, static_cast<int>(boxes.size()));
    boxes.insert(boxes.begin() + target, moved);
    return InfoBoxConfig(std::move(boxes));
}

} // namespace qm
