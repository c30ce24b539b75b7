/*
 * Writes a small SQLite file for tests to read. The constructor creates the tables in one of two
 * shapes, and m_withOverrides remembers which, so that later inserts and indexes name only columns
 * and tables that exist. Rows, metadata and indexes all go through the open m_db, so they must be
 * added before close() drops it.
 */
#include "support/fbo_fixture.h"

#include "core/database/database.h"

#include <QDir>
#include <QFileInfo>

namespace qm::test {

FboFixture::FboFixture(const QString& path, bool withOverrides) : m_withOverrides(withOverrides)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The tables are created without IF NOT EXISTS, so a file left by an earlier run would make
    // the script fail. A missing file is fine here.
    QFile::remove(path);
    m_db = Database::open(path, Database::OpenMode::readWrite);
    m_db->executeScript(QStringLiteral(
        "CREATE TABLE fbos (id INTEGER PRIMARY KEY, airport_id TEXT NOT NULL, name TEXT NOT NULL, phone TEXT, website TEXT, email TEXT, "
        "fuel_brand TEXT, rating_score REAL, rating_count INTEGER, services TEXT, certifications TEXT);"
        "CREATE TABLE scrape_metadata (key TEXT PRIMARY KEY, value TEXT);"));
    // The shapes differ in two ways: fuel_prices has observed_at only in the first, and
    // fuel_price_overrides exists only there.
    if (withOverrides) {
        m_db->executeScript(QStringLiteral(
            "CREATE TABLE fuel_prices (fbo_id INTEGER NOT NULL, fuel_type TEXT NOT NULL, price REAL, service_type TEXT NOT NULL, "
            "last_updated TEXT, observed_at TEXT);"
            "CREATE TABLE fuel_price_overrides (fbo_id INTEGER NOT NULL, fuel_type TEXT NOT NULL, service_type TEXT NOT NULL, price REAL, "
            "available INTEGER NOT NULL DEFAULT 1, observed_at TEXT);"));
    } else {
        m_db->executeScript(QStringLiteral("CREATE TABLE fuel_prices (fbo_id INTEGER NOT NULL, fuel_type TEXT NOT NULL, price REAL, "
                                           "service_type TEXT NOT NULL, last_updated TEXT);"));
    }
}

// Defined here because the header only forward-declares Database, and destroying the unique_ptr
// needs the complete type.
FboFixture::~FboFixture() = default;

// Only builds the path: "/data" gives "/data/fbo/fbo.db". The folder is made by the constructor.
QString FboFixture::pathIn(const QString& dataDirectory)
{
    return QDir(QDir(dataDirectory).filePath(QStringLiteral("fbo"))).filePath(QStringLiteral("fbo.db"));
}

// The id is the primary key and is taken from the row as given, so a second row left at the
// default 0 is refused.
void FboFixture::addFbo(const FboRow& row)
{
    m_db->execute(QStringLiteral("INSERT INTO fbos (id, airport_id, name, phone, website, email, fuel_brand, rating_score, rating_count, "
                                 "services, certifications) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {row.id, row.airportId, row.name, row.phone, row.website, row.email, row.fuelBrand, row.ratingScore, row.ratingCount,
                   row.services, row.certifications});
}

// Leaves contacts, fuel brand, ratings, services and certifications unset, for tests that need
// only an FBO at an airport.
void FboFixture::addFbo(qint64 id, const QString& airportId, const QString& name)
{
    FboRow row;
    row.id = id;
    row.airportId = airportId;
    row.name = name;
    addFbo(row);
}

// No key guards fuel_prices: the same FBO, fuel and service can be added twice and gives two rows,
// and the FBO itself need not exist.
void FboFixture::addPrice(qint64 fboId, const QString& fuelType, std::optional<double> price, const QString& serviceType,
                          std::optional<QString> observedAt, std::optional<QString> lastUpdated)
{
    if (m_withOverrides) {
        m_db->execute(QStringLiteral("INSERT INTO fuel_prices (fbo_id, fuel_type, price, service_type, last_updated, observed_at) "
                                     "VALUES (?, ?, ?, ?, ?, ?)"),
                      {fboId, fuelType, price, serviceType, lastUpdated, observedAt});
    } else {
        // This shape has no observed_at column, so a given `observedAt` is dropped.
        m_db->execute(QStringLiteral("INSERT INTO fuel_prices (fbo_id, fuel_type, price, service_type, last_updated) VALUES (?, ?, ?, ?, ?)"),
                      {fboId, fuelType, price, serviceType, lastUpdated});
    }
}

// Needs a fixture built with `withOverrides`, because the table exists only there. `available` is
// stored as 1 or 0.
void FboFixture::addOverride(qint64 fboId, const QString& fuelType, const QString& serviceType, std::optional<double> price, bool available,
                             std::optional<QString> observedAt)
{
    m_db->execute(QStringLiteral("INSERT INTO fuel_price_overrides (fbo_id, fuel_type, service_type, price, available, observed_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                  {fboId, fuelType, serviceType, price, available ? 1 : 0, observedAt});
}

// The key is the table's primary key, so setting it again replaces the earlier value.
void FboFixture::setMetadata(const QString& key, const QString& value)
{
    m_db->execute(QStringLiteral("INSERT OR REPLACE INTO scrape_metadata (key, value) VALUES (?, ?)"), {key, value});
}

// May be called more than once, as existing indexes are left alone.
void FboFixture::addIndexes()
{
    m_db->executeScript(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fbos_airport ON fbos(airport_id);"
                                       "CREATE INDEX IF NOT EXISTS idx_fuel_prices_fbo ON fuel_prices(fbo_id);"
                                       "CREATE INDEX IF NOT EXISTS idx_fuel_prices_type ON fuel_prices(fuel_type);"));
    // Indexing the overrides table in the other shape would fail, as it was never created.
    if (m_withOverrides) {
        m_db->executeScript(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_overrides_fbo ON fuel_price_overrides(fbo_id);"
                                           "CREATE INDEX IF NOT EXISTS idx_overrides_type ON fuel_price_overrides(fuel_type);"));
    }
}

// Must come last: afterwards m_db is null, and the add methods and database() would dereference
// it.
void FboFixture::close() { m_db.reset(); }

} // namespace qm::test
