/*
 * Finds the plates the installed index holds for an airport. The spellings from candidates are
 * asked one by one, and the first that has plates supplies the whole list; results of two
 * spellings are not merged. Both coroutines end a failed read in a log line and an empty answer,
 * so a caller tells failure from absence only in the log.
 */
#include "presentation/airport/airport_plates_lookup.h"

#include "core/error/error_message.h"
#include "core/log/app_logger.h"
#include "data/plates/plates_local_data_source.h"

#include <QRegularExpression>

#include <exception>
#include <stdexcept>

namespace qm {
namespace {

const QString kPlatesLookupLog = QStringLiteral("PlatesScreen");

// Drops only the last extension: "00123.PDF" becomes "00123" and "A.B.PDF" becomes "A.B". A name
// without a dot comes back unchanged.
QString platesLookupStem(QString name)
{
    static const QRegularExpression extension(QStringLiteral("\\.[^.]+$"));
    name.remove(extension);
    return name;
}

} // namespace

// The order matters, as find stops at the first match. "ksea" gives KSEA, SEA; "SEA" gives SEA,
// KSEA; "S50" holds digits, so it gets no K form and only the ICAO id can add a second entry.
QStringList AirportPlatesLookup::candidates(const QString& airportId, const std::optional<QString>& icaoId)
{
    QStringList candidates;
    // Skipping repeats saves a query when the ICAO id equals a spelling already listed.
    const auto add = [&candidates](const QString& id) {
        if (!id.isEmpty() && !candidates.contains(id)) {
            candidates << id;
        }
    };
    const QString a = airportId.trimmed().toUpper();
    add(a);
    if (a.size() == 4 && a.startsWith(QLatin1Char('K'))) {
        add(a.mid(1));
    }
    static const QRegularExpression threeLetters(QStringLiteral("^[A-Z]{3}$"));
    if (threeLetters.match(a).hasMatch()) {
        add(QStringLiteral("K") + a);
    }
    if (icaoId) {
        add(icaoId->trimmed().toUpper());
    }
    return candidates;
}

// The arguments are taken by value because they must outlive the suspensions at each co_await; a
// reference could dangle by then.
QCoro::Task<AirportPlatesLookup::Result> AirportPlatesLookup::find(std::shared_ptr<PlatesLocalDataSource> source, QString airportId,
                                                                   std::optional<QString> icaoId, Georefs georefs)
{
    AppLogger::debug(kPlatesLookupLog, QStringLiteral("Loading plates for airport: ") + airportId + QStringLiteral(" (icao: ") +
                                           icaoId.value_or(QString()) + QStringLiteral(")"));
    Result result;
    try {
        // A missing index takes the same way out as a failed read: logged below, with found left
        // false.
        if (!source) {
            throw std::runtime_error("no plates index");
        }
        std::optional<QString> match;
        for (const QString& candidate : candidates(airportId, icaoId)) {
            AppLogger::debug(kPlatesLookupLog, QStringLiteral("Trying plate lookup id: ") + candidate);
            auto asking = source->hasPlatesForAirport(candidate);
            const bool has = co_await std::move(asking);
            AppLogger::debug(kPlatesLookupLog, QStringLiteral("hasPlates=%1 for %2").arg(has ? QStringLiteral("true") : QStringLiteral("false"), candidate));
            if (has) {
                match = candidate;
                break;
            }
        }
        if (match) {
            auto listing = source->getPlatesForAirport(*match);
            result.plates = co_await std::move(listing);
            AppLogger::debug(kPlatesLookupLog, QStringLiteral("Found %1 plates for %2").arg(result.plates.size()).arg(*match));
            if (georefs == Georefs::read) {
                // The queries run one after another, so the time grows with the number of plates;
                // Georefs::skip avoids them.
                for (const Plate& plate : result.plates) {
                    auto lookup = source->getGeorefForPlate(platesLookupStem(plate.pdfName));
                    if (co_await std::move(lookup)) {
                        // Keyed by plate id, although the query goes by file name.
                        result.georeferenced.insert(plate.id);
                    }
                }
            }
            AppLogger::debug(kPlatesLookupLog, QStringLiteral("Found %1 georeferenced plates").arg(result.georeferenced.size()));
            result.found = true;
        }
    } catch (...) {
        AppLogger::debug(kPlatesLookupLog, QStringLiteral("Error loading plates: ") + errorMessage(std::current_exception()));
        // A failure while reading georeferences also discards the plates already listed, so a
        // partial result never gets out.
        result = Result{};
    }
    if (!result.found) {
        result.plates.clear();
        result.georeferenced.clear();
    }
    co_return result;
}

QCoro::Task<std::optional<PlateGeoref>> AirportPlatesLookup::georefFor(std::shared_ptr<PlatesLocalDataSource> source, Plate plate)
{
    std::optional<PlateGeoref> georef;
    // The same stem as in find, so a plate marked there as georeferenced is looked up here under
    // the same key.
    const QString stem = platesLookupStem(plate.pdfName);
    try {
        AppLogger::debug(kPlatesLookupLog, QStringLiteral("Looking up georef for ") + stem);
        if (source) {
            auto lookup = source->getGeorefForPlate(stem);
            georef = co_await std::move(lookup);
            if (georef) {
                AppLogger::debug(kPlatesLookupLog, QStringLiteral("Found georef data for ") + plate.pdfName);
            }
        }
    } catch (...) {
        AppLogger::debug(kPlatesLookupLog, QStringLiteral("Error loading georef: ") + errorMessage(std::current_exception()));
        georef.reset();
    }
    co_return georef;
}

} // namespace qm
