/*
 * Sorts a free text into a restriction kind by looking for known words in it and taking the first
 * table entry that matches. The same search reads the stored labels back.
 */
#include "domain/weather/tfr_type.h"

#include <array>
#include <utility>

namespace qm {

TfrType tfrTypeFromString(const std::optional<QString>& text)
{
    if (!text) {
        return TfrType::unknown;
    }
    // Order matters: "national security" before "security", "special" before "security".
    static const std::array<std::pair<QLatin1String, TfrType>, 8> words = {{
        {QLatin1String("disaster"), TfrType::disaster},
        {QLatin1String("hazard"), TfrType::disaster},
        {QLatin1String("national security"), TfrType::nationalSecurity},
        {QLatin1String("presidential"), TfrType::presidential},
        {QLatin1String("space"), TfrType::spaceOperations},
        {QLatin1String("special"), TfrType::specialEvents},
        {QLatin1String("event"), TfrType::specialEvents},
        {QLatin1String("security"), TfrType::security},
    }};
    // The table words are lower case and contains() is case-sensitive.
    const QString lower = text->toLower();
    // Table order decides, not position in the text: "Special security event" gives specialEvents.
    for (const auto& [word, type] : words) {
        if (lower.contains(word)) {
            return type;
        }
    }
    return TfrType::unknown;
}

} // namespace qm
