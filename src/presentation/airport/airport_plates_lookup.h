#pragma once

#include "domain/plates/plate.h"
#include "domain/plates/plate_georef.h"

#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class PlatesLocalDataSource;

// Finds an airport's plates in the installed plates index, trying the identifier's spellings in
// turn, and which of them carry a georeference.
class AirportPlatesLookup {
public:
    struct Result {
        std::vector<Plate> plates;
        QSet<QString> georeferenced;
        // An index entry matched; false with no index, no match or a failed read.
        bool found = false;
    };

    // The identifiers under which the index is searched: the id upper-cased, its form without a
    // leading "K" (four characters) or with one (three letters), then the ICAO id.
    static QStringList candidates(const QString& airportId, const std::optional<QString>& icaoId = std::nullopt);
    // Whether find also reads which plates carry a georeference (a query per plate).
    enum class Georefs { read, skip };
    // Never throws: a failed read is logged and found stays false.
    static QCoro::Task<Result> find(std::shared_ptr<PlatesLocalDataSource> source, QString airportId, std::optional<QString> icaoId,
                                    Georefs georefs = Georefs::read);
    // The plate's georeference, looked up by its file name without the extension; nullopt when it
    // has none or the read fails.
    static QCoro::Task<std::optional<PlateGeoref>> georefFor(std::shared_ptr<PlatesLocalDataSource> source, Plate plate);
};

} // namespace qm
