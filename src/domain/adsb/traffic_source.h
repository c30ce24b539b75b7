#pragma once

#include <QString>

namespace qm {

// Where the traffic picture comes from: the ADS-B receiver or the internet traffic service.
enum class TrafficSource { gdl90, openSky };

// "TrafficSource." followed by the value's name.
inline QString toString(TrafficSource source)
{
    return source == TrafficSource::openSky ? QStringLiteral("TrafficSource.openSky")
                                            : QStringLiteral("TrafficSource.gdl90");
}

} // namespace qm
