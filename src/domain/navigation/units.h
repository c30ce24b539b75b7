#pragma once

#include <QString>

namespace qm {

// The pilot's display choices. Each has a JSON text (what the preferences carry) and a label;
// the parsers never fail: unknown text gives the default member.

enum class MapStyle { vfr, ifr, satellite };
enum class DistanceUnits { nm, sm, km };
enum class AltitudeUnits { ft, m };
enum class SpeedUnits { kts, mph, kmh };
enum class TemperatureUnits { c, f };
enum class TimeDisplay { zulu, local };

QString jsonText(MapStyle value);
QString jsonText(DistanceUnits value);
QString jsonText(AltitudeUnits value);
QString jsonText(SpeedUnits value);
QString jsonText(TemperatureUnits value);
QString jsonText(TimeDisplay value);

QString label(MapStyle value);
QString label(DistanceUnits value);
QString label(AltitudeUnits value);
QString label(SpeedUnits value);
QString label(TemperatureUnits value);
QString label(TimeDisplay value);

MapStyle mapStyleFromString(const QString& text);
DistanceUnits distanceUnitsFromString(const QString& text);
AltitudeUnits altitudeUnitsFromString(const QString& text);
SpeedUnits speedUnitsFromString(const QString& text);
TemperatureUnits temperatureUnitsFromString(const QString& text);
TimeDisplay timeDisplayFromString(const QString& text);

} // namespace qm
