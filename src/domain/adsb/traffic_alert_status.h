#pragma once

#include <QString>

namespace qm {

// The receiver's traffic alert flag for a target.
enum class TrafficAlertStatus { noAlert, trafficAdvisory };

// "TrafficAlertStatus." followed by the value's name.
inline QString toString(TrafficAlertStatus status)
{
    return status == TrafficAlertStatus::trafficAdvisory ? QStringLiteral("TrafficAlertStatus.trafficAdvisory")
                                                         : QStringLiteral("TrafficAlertStatus.noAlert");
}

} // namespace qm
