#pragma once

#include "core/utils/clock.h"
#include "domain/weather/convective_risk.h"
#include "domain/weather/convective_risk_area.h"
#include "domain/common/lenient_json.h"

#include <QDateTime>
#include <QJsonObject>

#include <vector>

namespace qm {

// One day's convective outlook: its validity and its risk areas.
struct ConvectiveOutlook {
    // 1 to 3.
    int day = 1;
    QDateTime issueTime;
    QDateTime validFrom;
    QDateTime validTo;
    std::vector<ConvectiveRiskArea> riskAreas;

    // "day" as a lenient integer (1 when absent or unreadable). The times accept an ISO-8601 text
    // or whole seconds since the epoch; when absent or unreadable they are the clock's current
    // local time. A risk area or geometry that is not an object throws JsonFormatError.
    static ConvectiveOutlook fromJson(const QJsonObject& json, const Clock& clock);
    QJsonObject toJson() const;

    // The highest risk of any area; none without areas.
    ConvectiveRisk maxRisk() const;

    bool operator==(const ConvectiveOutlook&) const = default;
};

} // namespace qm
