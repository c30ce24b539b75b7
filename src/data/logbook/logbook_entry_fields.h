#pragma once

#include "domain/logbook/logbook_entry.h"

#include <QDate>
#include <QString>

#include <optional>

namespace qm {

// What the pilot gives for a new entry or an edit: every field of an entry that the editor writes.
// Absent optional hours stay absent on a create and keep the stored value on an update.
struct LogbookEntryFields {
    QDate date;
    std::optional<QString> aircraftId;
    QString aircraftTailNumber;
    QString aircraftType;
    QString departure;
    QString destination;
    std::optional<QString> route;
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
    LogbookEntry::FlightRules flightRules = LogbookEntry::FlightRules::vfr;
    bool isCrossCountry = false;
    std::optional<QString> remarks;
    std::optional<QString> trackJson;

    bool operator==(const LogbookEntryFields&) const = default;
};

// The outcome of an import: flights skipped as already present and flights stored.
struct LogbookImportOutcome {
    int duplicates = 0;
    int imported = 0;

    bool operator==(const LogbookImportOutcome&) const = default;
};

} // namespace qm
