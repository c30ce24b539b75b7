/*
 * Converts a convective outlook to and from JSON and finds its worst risk level. Both directions
 * share the key constants, and the risk areas are read through ConvectiveRiskArea::fromJson.
 */
#include "domain/weather/convective_outlook.h"

#include "core/utils/iso_date_time.h"
#include "domain/common/json_fields.h"

#include <QJsonArray>

namespace qm {

namespace {

const QString kDay = QStringLiteral("day");
const QString kIssueTime = QStringLiteral("issueTime");
const QString kValidFrom = QStringLiteral("validFrom");
const QString kValidTo = QStringLiteral("validTo");
const QString kRiskAreas = QStringLiteral("riskAreas");

} // namespace

ConvectiveOutlook ConvectiveOutlook::fromJson(const QJsonObject& json, const Clock& clock)
{
    const JsonFields fields(json);
    // The clock is read anew for each missing time, so two missing times can differ slightly.
    const auto timeOrNow = [&](const QString& key) {
        return JsonFields::lenientDateTime(fields.value(key)).value_or(clock.now().toLocalTime());
    };
    return ConvectiveOutlook{
        .day = fields.lenientInt(kDay).value_or(1),
        .issueTime = timeOrNow(kIssueTime),
        .validFrom = timeOrNow(kValidFrom),
        .validTo = timeOrNow(kValidTo),
        .riskAreas = fields.objects(kRiskAreas, ConvectiveRiskArea::fromJson),
    };
}

QJsonObject ConvectiveOutlook::toJson() const
{
    QJsonObject json;
    json.insert(kDay, day);
    json.insert(kIssueTime, IsoDateTime::format(issueTime));
    json.insert(kValidFrom, IsoDateTime::format(validFrom));
    json.insert(kValidTo, IsoDateTime::format(validTo));
    json.insert(kRiskAreas, toJsonArray(riskAreas));
    return json;
}

ConvectiveRisk ConvectiveOutlook::maxRisk() const
{
    ConvectiveRisk highest = ConvectiveRisk::none;
    for (const ConvectiveRiskArea& area : riskAreas) {
        // Enumerators compare by their declared order, so a level inserted in the wrong place
        // would change this result. Areas at slight, enhanced and tstm give enhanced.
        if (area.risk > highest) {
            highest = area.risk;
        }
    }
    return highest;
}

} // namespace qm
