/*
 * Turns a runway's stored surface code and size into readable text, with "Unknown" standing in for
 * a missing surface or length.
 */
#include "domain/aviation/runway.h"

namespace qm {

namespace {

struct SurfaceCode {
    const char* code;
    const char* description;
};

// Codes are compared whole, so each suffixed form needs its own entry.
constexpr SurfaceCode kSurfaces[] = {
    {"ASPH", "Asphalt"}, {"ASPH-G", "Asphalt"}, {"ASPH-F", "Asphalt"}, {"ASPH-E", "Asphalt"},
    {"CONC", "Concrete"}, {"CONC-G", "Concrete"}, {"CONC-F", "Concrete"}, {"CONC-E", "Concrete"},
    {"TURF", "Turf"}, {"TURF-G", "Turf"}, {"TURF-F", "Turf"},
    {"GRVL", "Gravel"}, {"GRVL-G", "Gravel"}, {"GRVL-F", "Gravel"},
    {"DIRT", "Dirt"}, {"DIRT-G", "Dirt"},
    {"WATER", "Water"},
};

} // namespace

QString Runway::surfaceDescription() const
{
    if (!surface) {
        return QStringLiteral("Unknown");
    }
    const QString upper = surface->toUpper();
    for (const SurfaceCode& entry : kSurfaces) {
        if (upper == QLatin1String(entry.code)) {
            return QString::fromLatin1(entry.description);
        }
    }
    // Returns the original text, not the upper-cased copy, so an unlisted code keeps its case.
    return *surface;
}

QString Runway::dimensions() const
{
    // Length is tested first: a runway with a width but no length is still "Unknown", because a
    // width alone would read as a length.
    if (!length) {
        return QStringLiteral("Unknown");
    }
    if (!width) {
        return QString::number(*length) + QLatin1String("ft");
    }
    return QStringLiteral("%1 x %2ft").arg(*length).arg(*width);
}

QString Runway::toString() const
{
    return QStringLiteral("Runway(%1: %2)").arg(designation, dimensions());
}

} // namespace qm
