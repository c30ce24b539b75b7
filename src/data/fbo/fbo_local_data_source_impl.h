#pragma once

#include "domain/fbo/fbo.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class Database;

// The downloaded FBO directory "fbo/fbo.db" under the data directory, read only: the FBOs of an
// airport with their prices, and the cheapest price of one fuel at every airport. Besides its
// baseline prices the file may hold `fuel_price_overrides`, newer observations laid over them.
//
// A missing file gives empty answers without a word (the next call looks again); an unreadable
// file or a failing query gives empty answers and one log line. Nothing is ever written.
class FboLocalDataSourceImpl {
public:
    using CheapestPrices = QHash<QString, double>;

    explicit FboLocalDataSourceImpl(const QString& dataDirectory);
    ~FboLocalDataSourceImpl();

    // "<data directory>/fbo/fbo.db"
    const QString& databasePath() const { return m_databasePath; }

    // The FBOs of the airport (identifier upper-cased), each with its baseline prices merged with
    // its overrides. On the calling thread, over the held connection: one query for the FBOs,
    // one for all their overrides, one per FBO for its baseline prices.
    std::vector<Fbo> getFbosForAirport(const QString& airportId);

    // Airport identifier (as stored) to the lowest effective price of the fuel there. Runs on a
    // worker thread with a connection of its own, so the whole directory is never walked on the
    // UI thread.
    QCoro::Task<CheapestPrices> getCheapestPricesByAirport(QString fuelType);

    // The same walk, on the calling thread over a connection it opens and closes; throws
    // DatabaseError. For the worker above and for benchmarks.
    static CheapestPrices cheapestPricesIn(const QString& path, const QString& fuelType);

    // Lays newer prices over a base list, keyed by fuel and service type, keeping the base order
    // (new keys at the end). A newer price is skipped when the held one has an observation time
    // and the newer one has none or an earlier one; at the same moment the newer one wins.
    static std::vector<FuelPrice> mergePrices(const std::vector<FuelPrice>& base, const std::vector<FuelPrice>& overrides);

    // The value of "corrections_merged_through" in a directory file's `scrape_metadata`, when it
    // is an integer above 0: the watermark to hand FboRepository::onArtifactInstalled after that
    // file is installed. None when the row is missing or holds anything else; throws
    // DatabaseError when the file cannot be read. Opens and closes its own connection.
    static std::optional<qint64> readCorrectionsMergedThrough(const QString& path);

    // Closes the held connection, so that the next call opens the file anew: after a new
    // directory file is installed, and before one replaces it.
    void release();

private:
    Database* getDatabase();

    QString m_databasePath;
    std::unique_ptr<Database> m_db;
    bool m_hasOverrides = false;
};

} // namespace qm
