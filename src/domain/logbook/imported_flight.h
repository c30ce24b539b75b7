#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qm {

// One flight read from a logbook file, ready for import. Field meanings are the logbook
// entry's; the date is a calendar date.
struct ImportedFlight {
    QDate date;
    QString aircraftTailNumber;
    QString aircraftType;
    QString departure;
    QString destination;
    std::optional<QString> route;
    double totalTime = 0.0;
    std::optional<double> picTime;
    std::optional<double> sicTime;
    std::optional<double> nightTime;
    std::optional<double> soloTime;
    std::optional<double> crossCountryTime;
    std::optional<double> actualInstrumentTime;
    std::optional<double> simulatedInstrumentTime;
    std::optional<double> dualReceivedTime;
    int landingsDay = 0;
    int landingsNight = 0;
    int landingsFullStop = 0;
    std::optional<int> landingsNightFullStop;
    int instrumentApproaches = 0;
    int holds = 0;
    std::optional<QString> remarks;
    bool isIfr = false;
    bool isCrossCountry = false;

    bool operator==(const ImportedFlight&) const = default;
};

// In this order; a result of format unknown never holds flights.
enum class LogbookImportFormat { foreFlight, flatCsv, unknown };

struct LogbookImportResult {
    std::vector<ImportedFlight> flights;
    LogbookImportFormat format = LogbookImportFormat::unknown;
    QStringList warnings;
    // Rows dropped with a warning (unparsable date, missing total time); blank rows are not.
    int skippedRows = 0;
};

} // namespace qm
