#pragma once

#include "core/utils/clock.h"
#include "domain/common/enum_names.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

// One flight of the pilot's logbook. Its JSON map is what the user-data cache stores and what
// the backend's logbook list returns.
struct LogbookEntry {
    // The logbook's own flight rules; not the filing subsystem's type of the same name.
    enum class FlightRules { vfr, ifr, svfr };

    QString id;
    // A calendar date, the same day in every time zone (see FlightDate).
    QDate date;
    std::optional<QString> aircraftId;
    QString aircraftTailNumber;
    QString aircraftType;
    QString departure;
    QString destination;
    std::optional<QString> route;
    std::optional<QString> flightPlanId;
    double totalTime = 0.0;
    std::optional<double> picTime;
    std::optional<double> sicTime;
    std::optional<double> dualReceivedTime;
    std::optional<double> soloTime;
    std::optional<double> crossCountryTime;
    std::optional<double> nightTime;
    std::optional<double> actualInstrumentTime;
    std::optional<double> simulatedInstrumentTime;
    int landingsDay = 0;
    int landingsNight = 0;
    int landingsFullStop = 0;
    int landingsNightFullStop = 0;
    int instrumentApproaches = 0;
    int holds = 0;
    FlightRules flightRules = FlightRules::vfr;
    bool isCrossCountry = false;
    std::optional<QString> remarks;
    std::optional<QString> trackJson;
    // The backend holds a track even when trackJson is not loaded.
    bool hasTrack = false;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const LogbookEntry&) const = default;

    // The fields copyWith can change; an absent one keeps the entry's value.
    struct Changes {
        std::optional<QDate> date;
        std::optional<QString> aircraftId;
        std::optional<QString> aircraftTailNumber;
        std::optional<QString> aircraftType;
        std::optional<QString> departure;
        std::optional<QString> destination;
        std::optional<QString> route;
        std::optional<double> totalTime;
        std::optional<double> picTime;
        std::optional<double> sicTime;
        std::optional<double> dualReceivedTime;
        std::optional<double> soloTime;
        std::optional<double> crossCountryTime;
        std::optional<double> nightTime;
        std::optional<double> actualInstrumentTime;
        std::optional<double> simulatedInstrumentTime;
        std::optional<int> landingsDay;
        std::optional<int> landingsNight;
        std::optional<int> landingsFullStop;
        std::optional<int> landingsNightFullStop;
        std::optional<int> instrumentApproaches;
        std::optional<int> holds;
        std::optional<FlightRules> flightRules;
        std::optional<bool> isCrossCountry;
        std::optional<QString> remarks;
        std::optional<QString> trackJson;
        std::optional<QDateTime> updatedAt;
    };

    // A new entry with the given changes. id, flightPlanId and createdAt are always kept, an
    // optional field cannot be cleared this way, and the copy's hasTrack is false.
    LogbookEntry copyWith(const Changes& changes) const;

    // "3/5/2024": month, day and four-digit year without leading zeros.
    QString dateFormatted() const;

    QJsonObject toJson() const;
    // Never fails on a missing key; a missing date or time is taken from the clock.
    static LogbookEntry fromJson(const QJsonObject& json, const Clock& clock);

    // The rules whose name equals the text lower-cased; none when nothing matches.
    static std::optional<FlightRules> flightRulesFromName(const QString& name);
};

// Stored by the member name ("vfr", "ifr", "svfr").
template <>
struct EnumNames<LogbookEntry::FlightRules> {
    static constexpr std::string_view type = "FlightRules";
    static constexpr std::array<std::string_view, 3> members = {"vfr", "ifr", "svfr"};
};

} // namespace qm
