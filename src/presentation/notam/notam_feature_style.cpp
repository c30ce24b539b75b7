#include "presentation/notam/notam_feature_style.h"

namespace qm {

QColor NotamFeatureStyle::color(NotamFeature feature)
{
    switch (feature) {
    case NotamFeature::rwy: return QColor::fromRgba(0xFFEF4444);
    case NotamFeature::twy: return QColor::fromRgba(0xFFF97316);
    case NotamFeature::apron: return QColor::fromRgba(0xFFF59E0B);
    case NotamFeature::ad: return QColor::fromRgba(0xFF3B82F6);
    case NotamFeature::obst: return QColor::fromRgba(0xFFEF4444);
    case NotamFeature::nav: return QColor::fromRgba(0xFF8B5CF6);
    case NotamFeature::com: return QColor::fromRgba(0xFF06B6D4);
    case NotamFeature::svc: return QColor::fromRgba(0xFF10B981);
    case NotamFeature::airspace: return QColor::fromRgba(0xFFEC4899);
    case NotamFeature::unknown: break;
    }
    return QColor::fromRgba(0xFF6B7280);
}

QString NotamFeatureStyle::icon(NotamFeature feature)
{
    switch (feature) {
    case NotamFeature::rwy: return QStringLiteral("flight_takeoff");
    case NotamFeature::twy: return QStringLiteral("route");
    case NotamFeature::apron: return QStringLiteral("local_parking");
    case NotamFeature::ad: return QStringLiteral("flight");
    case NotamFeature::obst: return QStringLiteral("warning");
    case NotamFeature::nav: return QStringLiteral("navigation");
    case NotamFeature::com: return QStringLiteral("cell_tower");
    case NotamFeature::svc: return QStringLiteral("build");
    case NotamFeature::airspace: return QStringLiteral("layers");
    case NotamFeature::unknown: break;
    }
    return QStringLiteral("info_outline");
}

} // namespace qm
