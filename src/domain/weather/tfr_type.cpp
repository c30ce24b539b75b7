#include "domain/weather/tfr_type.h"

#include <array>
#include <utility>

namespace qm {

QString TfrType::label() const
{
    switch (m_value) {
    case disaster:
        return QStringLiteral("Disaster/Hazard");
    case nationalSecurity:
        return QStringLiteral("National Security");
    case presidential:
        return QStringLiteral("Presidential");
    case spaceOperations:
        return QStringLiteral("Space Operations");
    case specialEvents:
        return QStringLiteral("Special Events");
    case security:
        return QStringLiteral("Security");
    case unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

TfrType TfrType::fromString(const std::optional<QString>& text)
{
    if (!text) {
        return unknown;
    }
    // Order matters: "national security" before "security", "special" before "security".
    static const std::array<std::pair<QLatin1String, Value>, 8> words = {{
        {QLatin1String("disaster"), disaster},
        {QLatin1String("hazard"), disaster},
        {QLatin1String("national security"), nationalSecurity},
        {QLatin1String("presidential"), presidential},
        {QLatin1String("space"), spaceOperations},
        {QLatin1String("special"), specialEvents},
        {QLatin1String("event"), specialEvents},
        {QLatin1String("security"), security},
    }};
    const QString lower = text->toLower();
    for (const auto& [word, type] : words) {
        if (lower.contains(word)) {
            return type;
        }
    }
    return unknown;
}

} // namespace qm
