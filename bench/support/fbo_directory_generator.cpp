#include "support/fbo_directory_generator.h"

#include "core/database/database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <random>

namespace qm::bench {

QStringList generateFboDirectory(const QString& path, const FboDirectorySize& size, std::uint64_t seed)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    auto db = Database::open(path, Database::OpenMode::readWrite);
    db->executeScript(QStringLiteral(
        "CREATE TABLE fbos (id INTEGER PRIMARY KEY, airport_id TEXT NOT NULL, name TEXT NOT NULL, phone TEXT, website TEXT, email TEXT, "
        "fuel_brand TEXT, rating_score REAL, rating_count INTEGER, services TEXT, certifications TEXT);"
        "CREATE TABLE fuel_prices (fbo_id INTEGER NOT NULL, fuel_type TEXT NOT NULL, price REAL, service_type TEXT NOT NULL, "
        "last_updated TEXT, observed_at TEXT);"
        "CREATE TABLE fuel_price_overrides (fbo_id INTEGER NOT NULL, fuel_type TEXT NOT NULL, service_type TEXT NOT NULL, price REAL, "
        "available INTEGER NOT NULL DEFAULT 1, observed_at TEXT);"
        "CREATE TABLE scrape_metadata (key TEXT PRIMARY KEY, value TEXT);"));
    std::mt19937_64 random(seed);
    const auto uniform = [&random](int below) { return static_cast<int>(random() % static_cast<std::uint64_t>(below)); };
    const QDateTime base(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    const auto isoDay = [&base](int day) { return base.addDays(day).toString(Qt::ISODate); };
    const QStringList fuels{QStringLiteral("100LL"), QStringLiteral("JET-A"), QStringLiteral("MOGAS")};
    const QStringList services{QStringLiteral("self-serve"), QStringLiteral("full-serve")};

    // FBOs cluster: most airports have none, busy ones have several.
    QStringList airportsWithFbos;
    db->transaction([&] {
        QSet<int> used;
        for (int id = 1; id <= size.fbos; ++id) {
            const int airport = uniform(std::max(1, size.airports / 5)) * 5 % size.airports;
            const QString airportId = QStringLiteral("K%1").arg(airport, 3, 36, QLatin1Char('0')).toUpper();
            if (!used.contains(airport)) {
                used.insert(airport);
                airportsWithFbos << airportId;
            }
            db->execute(QStringLiteral("INSERT INTO fbos (id, airport_id, name, phone, website, email, fuel_brand, rating_score, rating_count, "
                                       "services, certifications) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {id, airportId, QStringLiteral("Aviation Services %1").arg(id), QStringLiteral("(555) 555-%1").arg(id % 10000, 4, 10, QLatin1Char('0')),
                         QStringLiteral("fbo%1.example.com").arg(id), QStringLiteral("ops%1@example.com").arg(id), QStringLiteral("Phillips 66"),
                         3.0 + uniform(20) / 10.0, uniform(80), QStringLiteral(R"(["Hangar","Tie-down","Crew car"])"),
                         QStringLiteral(R"(["IS-BAH"])")});
        }
        for (int i = 0; i < size.prices; ++i) {
            const int fbo = 1 + uniform(size.fbos);
            db->execute(QStringLiteral("INSERT INTO fuel_prices (fbo_id, fuel_type, price, service_type, last_updated, observed_at) "
                                       "VALUES (?, ?, ?, ?, ?, ?)"),
                        {fbo, fuels[uniform(3)], 4.5 + uniform(400) / 100.0, services[uniform(2)], QStringLiteral("2024-05-01"), isoDay(100 + uniform(60))});
        }
        for (int i = 0; i < size.overrides; ++i) {
            const int fbo = 1 + uniform(size.fbos);
            const bool available = uniform(10) != 0;
            db->execute(QStringLiteral("INSERT INTO fuel_price_overrides (fbo_id, fuel_type, service_type, price, available, observed_at) "
                                       "VALUES (?, ?, ?, ?, ?, ?)"),
                        {fbo, fuels[uniform(3)], services[uniform(2)], available ? SqlValue(4.0 + uniform(400) / 100.0) : SqlValue(),
                         available ? 1 : 0, isoDay(80 + uniform(100))});
        }
        db->execute(QStringLiteral("INSERT INTO scrape_metadata (key, value) VALUES ('corrections_merged_through', '1714521600000')"));
    });
    if (size.indexes) {
        db->executeScript(QStringLiteral("CREATE INDEX idx_fbos_airport ON fbos(airport_id);"
                                         "CREATE INDEX idx_fuel_prices_fbo ON fuel_prices(fbo_id);"
                                         "CREATE INDEX idx_overrides_fbo ON fuel_price_overrides(fbo_id);"));
    }
    return airportsWithFbos;
}

} // namespace qm::bench
