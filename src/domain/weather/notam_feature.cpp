#include "domain/weather/notam_feature.h"

#include <array>

namespace qm {

namespace {

struct FeatureText {
    NotamFeature::Value value;
    QLatin1String code;
    QLatin1String label;
};

// In declaration order.
constexpr std::array<FeatureText, 10> kFeatures = {{
    {NotamFeature::rwy, QLatin1String("RWY"), QLatin1String("Runway")},
    {NotamFeature::twy, QLatin1String("TWY"), QLatin1String("Taxiway")},
    {NotamFeature::apron, QLatin1String("APRON"), QLatin1String("Apron/Ramp")},
    {NotamFeature::ad, QLatin1String("AD"), QLatin1String("Aerodrome")},
    {NotamFeature::obst, QLatin1String("OBST"), QLatin1String("Obstacle")},
    {NotamFeature::nav, QLatin1String("NAV"), QLatin1String("Navigation Aid")},
    {NotamFeature::com, QLatin1String("COM"), QLatin1String("Communications")},
    {NotamFeature::svc, QLatin1String("SVC"), QLatin1String("Services")},
    {NotamFeature::airspace, QLatin1String("AIRSPACE"), QLatin1String("Airspace")},
    {NotamFeature::unknown, QLatin1String("UNKNOWN"), QLatin1String("Other")},
}};

} // namespace

QString NotamFeature::code() const { return kFeatures[static_cast<std::size_t>(m_value)].code; }

QString NotamFeature::label() const { return kFeatures[static_cast<std::size_t>(m_value)].label; }

NotamFeature NotamFeature::fromString(const std::optional<QString>& text)
{
    if (!text) {
        return unknown;
    }
    const QString upper = text->toUpper();
    for (const FeatureText& feature : kFeatures) {
        if (upper == feature.code) {
            return feature.value;
        }
    }
    return unknown;
}

} // namespace qm
