#pragma once

#include "scenario/weather_scenario.h"

#include <QDateTime>
#include <QJsonObject>

#include <optional>

namespace qm::services {

// Flight Service's route briefing made from the scenario: the METARs, TAFs and winds aloft of
// the departure, the destination and the airports within 25 nm of the line between them, the
// AIRMETs, SIGMETs, TFRs and pilot reports the line crosses, the convective outlook and the
// NOTAMs of the airports and the FDC ones, in the sections Flight Service's briefing has.
class RouteBriefing {
public:
    // fields: the filed plan's form fields (departure, destination, departureInstant).
    static QJsonObject make(const WeatherScenario& scenario, const QJsonObject& fields, const QDateTime& now);
    // The same briefing as the graphical briefing's PDF, each section's texts under its heading;
    // nothing when the briefing itself was refused.
    static std::optional<QByteArray> pdf(const WeatherScenario& scenario, const QJsonObject& fields, const QDateTime& now);
};

} // namespace qm::services
