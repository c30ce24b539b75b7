#include "domain/weather/notam_classification.h"

namespace qm {

QString NotamClassification::code() const
{
    switch (m_value) {
    case domestic:
        return QStringLiteral("DOMESTIC");
    case fdc:
        return QStringLiteral("FDC");
    case military:
        return QStringLiteral("MILITARY");
    case international:
        return QStringLiteral("INTERNATIONAL");
    case localMilitary:
        return QStringLiteral("LOCAL_MILITARY");
    case unknown:
        break;
    }
    return QStringLiteral("UNKNOWN");
}

NotamClassification NotamClassification::fromString(const std::optional<QString>& text)
{
    if (!text) {
        return unknown;
    }
    const QString upper = text->toUpper();
    for (const Value value : {domestic, fdc, military, international, localMilitary}) {
        if (NotamClassification(value).code() == upper) {
            return value;
        }
    }
    return unknown;
}

} // namespace qm
