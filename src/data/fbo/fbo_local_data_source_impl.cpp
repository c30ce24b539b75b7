#include "data/fbo/fbo_local_data_source_impl.h"

#include "core/database/database.h"
#include "core/database/downloaded_database.h"
#include "core/log/app_logger.h"
#include "core/utils/iso_date_time.h"
#include "core/utils/run_in_worker.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <exception>
#include <unordered_map>
#include <utility>

namespace qm {
namespace {

const QString kFboDirectoryLog = QStringLiteral("FboLocalDataSource");

std::optional<QDateTime> fboObservedAt(const SqlValue& value)
{
    if (!value.isText() || value.text().isEmpty()) {
        return std::nullopt;
    }
    return IsoDateTime::parse(value.text(), IsoDateTime::Zoneless::utc);
}

QString fboTextOf(const SqlValue& value)
{
    if (value.isText()) {
        return value.text();
    }
    if (value.isNumber()) {
        return value.toDisplayString();
    }
    return QString();
}

std::optional<double> fboPriceOf(const SqlValue& value)
{
    if (value.isNumber()) {
        return value.number();
    }
    return std::nullopt;
}

// One row of `fuel_prices` or `fuel_price_overrides` as a price. A row without `available` is
// available; an override row is a pilot observation whatever it says of its source.
FuelPrice fboPriceFromRow(const Row& row, std::optional<FuelPriceSource> source = std::nullopt)
{
    FuelPrice price;
    price.fuelType = fboTextOf(row.value(QStringLiteral("fuel_type")));
    price.price = fboPriceOf(row.value(QStringLiteral("price")));
    price.serviceType = fboTextOf(row.value(QStringLiteral("service_type")));
    const SqlValue updated = row.value(QStringLiteral("last_updated"));
    if (!updated.isNull()) {
        price.lastUpdated = fboTextOf(updated);
    }
    const SqlValue rowSource = row.value(QStringLiteral("source"));
    price.source = source.value_or(rowSource.isText() && rowSource.text() == QStringLiteral("pilot") ? FuelPriceSource::pilot
                                                                                                     : FuelPriceSource::airnav);
    price.observedAt = fboObservedAt(row.value(QStringLiteral("observed_at")));
    const SqlValue available = row.value(QStringLiteral("available"));
    price.unavailable = available.isNumber() && available.number() == 0;
    return price;
}

// A JSON array of texts; anything else (not JSON, an object, empty) is an empty list.
QStringList fboJsonTexts(const SqlValue& value)
{
    if (!value.isText() || value.text().isEmpty()) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(value.text().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return {};
    }
    QStringList texts;
    for (const QJsonValue& item : document.array()) {
        texts << (item.isString() ? item.toString() : item.toVariant().toString());
    }
    return texts;
}

std::optional<QString> fboOptionalText(const SqlValue& value)
{
    if (value.isNull()) {
        return std::nullopt;
    }
    return fboTextOf(value);
}

bool fboHasOverrideTable(Database& db)
{
    return db.queryOne(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='fuel_price_overrides'")).has_value();
}

// Whether a newer observation loses to the held one: the held one is dated and the newer one is
// undated or earlier.
bool fboOverrideIsOlder(const std::optional<QDateTime>& held, const std::optional<QDateTime>& newer)
{
    return held && (!newer || *newer < *held);
}

} // namespace

FboLocalDataSourceImpl::FboLocalDataSourceImpl(const QString& dataDirectory)
    : m_databasePath(QDir(QDir(dataDirectory).filePath(QStringLiteral("fbo"))).filePath(QStringLiteral("fbo.db")))
{
}

FboLocalDataSourceImpl::~FboLocalDataSourceImpl() = default;

void FboLocalDataSourceImpl::release()
{
    m_db.reset();
    m_hasOverrides = false;
}

Database* FboLocalDataSourceImpl::getDatabase()
{
    if (m_db && m_db->isOpen()) {
        return m_db.get();
    }
    m_db.reset();
    // Looked for on every call, so a directory installed while the app runs is found.
    if (!QFileInfo::exists(m_databasePath)) {
        return nullptr;
    }
    try {
        // A downloaded file: checked once before it is used, so a view in place of a table
        // cannot hang a query.
        DownloadedDatabase::check(m_databasePath, QStringLiteral("The FBO directory"),
                                  {.tables = {{QStringLiteral("fbos"), {QStringLiteral("airport_id")}},
                                              {QStringLiteral("fuel_prices"), {}, false},
                                              {QStringLiteral("fuel_price_overrides"), {}, false},
                                              {QStringLiteral("scrape_metadata"), {}, false}}});
        auto db = Database::open(m_databasePath, Database::OpenMode::readOnly);
        m_hasOverrides = fboHasOverrideTable(*db);
        m_db = std::move(db);
    } catch (const std::exception& e) {
        AppLogger::debug(kFboDirectoryLog, QStringLiteral("Error opening fbo.db: ") + QString::fromUtf8(e.what()));
        m_hasOverrides = false;
        return nullptr;
    }
    return m_db.get();
}

std::vector<Fbo> FboLocalDataSourceImpl::getFbosForAirport(const QString& airportId)
{
    Database* db = getDatabase();
    if (!db) {
        return {};
    }
    try {
        const std::vector<Row> rows = db->query(QStringLiteral("SELECT * FROM fbos WHERE airport_id = ?"), {airportId.toUpper()});
        QHash<qint64, std::vector<FuelPrice>> overrides;
        if (m_hasOverrides && !rows.empty()) {
            SqlParams ids;
            QStringList marks;
            for (const Row& row : rows) {
                ids.push_back(row.value(QStringLiteral("id")));
                marks << QStringLiteral("?");
            }
            const auto overrideRows = db->query(QStringLiteral("SELECT fbo_id, fuel_type, service_type, price, available, observed_at "
                                                               "FROM fuel_price_overrides WHERE fbo_id IN (") +
                                                    marks.join(QLatin1Char(',')) + QStringLiteral(")"),
                                                ids);
            for (const Row& row : overrideRows) {
                const SqlValue fboId = row.value(QStringLiteral("fbo_id"));
                if (fboId.isInteger()) {
                    overrides[fboId.integer()].push_back(fboPriceFromRow(row, FuelPriceSource::pilot));
                }
            }
        }
        std::vector<Fbo> fbos;
        fbos.reserve(rows.size());
        for (const Row& row : rows) {
            Fbo fbo;
            const SqlValue id = row.value(QStringLiteral("id"));
            fbo.id = id.isInteger() ? id.integer() : 0;
            fbo.airportId = fboTextOf(row.value(QStringLiteral("airport_id")));
            fbo.name = fboTextOf(row.value(QStringLiteral("name")));
            fbo.phone = fboOptionalText(row.value(QStringLiteral("phone")));
            fbo.website = fboOptionalText(row.value(QStringLiteral("website")));
            fbo.email = fboOptionalText(row.value(QStringLiteral("email")));
            fbo.fuelBrand = fboOptionalText(row.value(QStringLiteral("fuel_brand")));
            fbo.ratingScore = fboPriceOf(row.value(QStringLiteral("rating_score")));
            const SqlValue count = row.value(QStringLiteral("rating_count"));
            if (count.isNumber()) {
                fbo.ratingCount = static_cast<int>(count.number());
            }
            fbo.services = fboJsonTexts(row.value(QStringLiteral("services")));
            fbo.certifications = fboJsonTexts(row.value(QStringLiteral("certifications")));
            std::vector<FuelPrice> baseline;
            for (const Row& priceRow : db->query(QStringLiteral("SELECT * FROM fuel_prices WHERE fbo_id = ?"), {id})) {
                baseline.push_back(fboPriceFromRow(priceRow));
            }
            const auto found = overrides.constFind(fbo.id);
            fbo.fuelPrices = found == overrides.constEnd() ? std::move(baseline) : mergePrices(baseline, *found);
            fbos.push_back(std::move(fbo));
        }
        return fbos;
    } catch (const std::exception& e) {
        AppLogger::debug(kFboDirectoryLog, QStringLiteral("Error querying FBOs: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

std::vector<FuelPrice> FboLocalDataSourceImpl::mergePrices(const std::vector<FuelPrice>& base, const std::vector<FuelPrice>& overrides)
{
    if (overrides.empty()) {
        return base;
    }
    std::vector<FuelPrice> merged;
    QHash<QString, std::size_t> slots;
    const auto keyOf = [](const FuelPrice& price) { return price.fuelType + QLatin1Char('|') + price.serviceType; };
    for (const FuelPrice& price : base) {
        const QString key = keyOf(price);
        const auto found = slots.constFind(key);
        if (found != slots.constEnd()) {
            merged[*found] = price;
        } else {
            slots.insert(key, merged.size());
            merged.push_back(price);
        }
    }
    for (const FuelPrice& price : overrides) {
        const QString key = keyOf(price);
        const auto found = slots.constFind(key);
        if (found == slots.constEnd()) {
            slots.insert(key, merged.size());
            merged.push_back(price);
        } else if (!fboOverrideIsOlder(merged[*found].observedAt, price.observedAt)) {
            merged[*found] = price;
        }
    }
    return merged;
}

std::optional<qint64> FboLocalDataSourceImpl::readCorrectionsMergedThrough(const QString& path)
{
    const auto db = Database::open(path, Database::OpenMode::readOnly);
    const auto row = db->queryOne(QStringLiteral("SELECT value FROM scrape_metadata WHERE key = 'corrections_merged_through'"));
    if (!row) {
        return std::nullopt;
    }
    const SqlValue value = row->value(QStringLiteral("value"));
    std::optional<qint64> watermark;
    if (value.isInteger()) {
        watermark = value.integer();
    } else if (value.isText()) {
        bool ok = false;
        const qint64 parsed = value.text().trimmed().toLongLong(&ok);
        if (ok) {
            watermark = parsed;
        }
    }
    return watermark && *watermark > 0 ? watermark : std::nullopt;
}

QCoro::Task<FboLocalDataSourceImpl::CheapestPrices> FboLocalDataSourceImpl::getCheapestPricesByAirport(QString fuelType)
{
    if (!QFileInfo::exists(m_databasePath)) {
        co_return CheapestPrices();
    }
    struct Answer {
        CheapestPrices prices;
        QString error;
    };
    auto walk = [path = m_databasePath, fuelType]() -> Answer {
        try {
            return {cheapestPricesIn(path, fuelType), {}};
        } catch (const std::exception& e) {
            return {{}, QString::fromUtf8(e.what())};
        }
    };
    QCoro::Task<Answer> work = runInWorker(std::move(walk));
    Answer answer = co_await std::move(work);
    if (!answer.error.isEmpty()) {
        // Logged here, on the caller's thread.
        AppLogger::debug(kFboDirectoryLog, QStringLiteral("Error querying fuel prices by airport: ") + answer.error);
    }
    co_return std::move(answer.prices);
}

namespace {

// The effective prices keyed by the text of the FBO id and the service type, for any typing of
// the directory's columns.
FboLocalDataSourceImpl::CheapestPrices fboCheapestByTextKeys(Database& db, const QString& fuelType, bool overridesExist)
{
    // The effective price per FBO and service type, in the order first seen. Observation times
    // stay text until a comparison needs them: most baseline prices are never compared.
    struct Effective {
        QString airportId;
        double price = 0;
        SqlValue observedAt;
        bool alive = true;
    };
    std::vector<Effective> table;
    QHash<QString, std::size_t> slots;
    const auto keyOf = [](const SqlValue& fboId, const SqlValue& service) {
        return fboId.toDisplayString() + QLatin1Char('|') + fboTextOf(service);
    };

    const QString baselineSql = QStringLiteral("SELECT f.id as fbo_id, f.airport_id, fp.fuel_type, fp.price, fp.service_type, fp.last_updated%1 "
                                               "FROM fuel_prices fp JOIN fbos f ON fp.fbo_id = f.id "
                                               "WHERE fp.fuel_type = ? AND fp.price IS NOT NULL")
                                    .arg(overridesExist ? QStringLiteral(", fp.observed_at") : QString());
    const std::vector<Row> baseline = db.query(baselineSql, {fuelType});
    table.reserve(baseline.size());
    for (const Row& row : baseline) {
        const auto price = fboPriceOf(row.value(QStringLiteral("price")));
        if (!price) {
            continue;
        }
        const QString key = keyOf(row.value(QStringLiteral("fbo_id")), row.value(QStringLiteral("service_type")));
        Effective entry{fboTextOf(row.value(QStringLiteral("airport_id"))), *price, row.value(QStringLiteral("observed_at")), true};
        const auto found = slots.constFind(key);
        if (found != slots.constEnd()) {
            table[*found] = std::move(entry);
        } else {
            slots.insert(key, table.size());
            table.push_back(std::move(entry));
        }
    }

    if (overridesExist) {
        const std::vector<Row> overrides = db.query(QStringLiteral("SELECT o.fbo_id, f.airport_id, o.fuel_type, o.price, o.service_type, o.available, "
                                                                    "o.observed_at FROM fuel_price_overrides o JOIN fbos f ON o.fbo_id = f.id "
                                                                    "WHERE o.fuel_type = ?"),
                                                     {fuelType});
        for (const Row& row : overrides) {
            const FuelPrice observation = fboPriceFromRow(row, FuelPriceSource::pilot);
            const QString key = keyOf(row.value(QStringLiteral("fbo_id")), row.value(QStringLiteral("service_type")));
            const auto found = slots.constFind(key);
            if (found != slots.constEnd() && fboOverrideIsOlder(fboObservedAt(table[*found].observedAt), observation.observedAt)) {
                continue;
            }
            if (observation.unavailable || !observation.price) {
                if (found != slots.constEnd()) {
                    table[*found].alive = false;
                    slots.erase(found);
                }
                continue;
            }
            Effective entry{fboTextOf(row.value(QStringLiteral("airport_id"))), *observation.price, row.value(QStringLiteral("observed_at")), true};
            if (found != slots.constEnd()) {
                table[*found] = std::move(entry);
            } else {
                slots.insert(key, table.size());
                table.push_back(std::move(entry));
            }
        }
    }

    FboLocalDataSourceImpl::CheapestPrices cheapest;
    cheapest.reserve(static_cast<qsizetype>(table.size()));
    for (const Effective& entry : table) {
        if (!entry.alive) {
            continue;
        }
        const auto held = cheapest.find(entry.airportId);
        if (held == cheapest.end()) {
            cheapest.insert(entry.airportId, entry.price);
        } else if (entry.price < *held) {
            *held = entry.price;
        }
    }
    return cheapest;
}


// The same walk for a directory whose FBO ids are all integers (as its key column makes them):
// each FBO's airport read once instead of a lookup per price row, rows read in place and keyed
// by number, texts that repeat (airports, service types, dates) decoded once, each date parsed
// once. Rows with the same key keep the table's order, as in the walk above. Answers nothing
// when an id is not an integer, for the walk above to take over.
std::optional<FboLocalDataSourceImpl::CheapestPrices> fboCheapestByIntegerIds(Database& db, const QString& fuelType, bool overridesExist)
{
    // Texts met more than once, numbered in order of first sight. Looked up through a view of
    // the row's bytes, so a text already seen costs no copy.
    struct Interned {
        QHash<QByteArray, int> numbers;
        QStringList texts;
        int number(const RowCursor& row, int column)
        {
            if (row.storageClass(column) != StorageClass::text) {
                // Numbers (and anything else) by the text the general walk gives them.
                const QString text = fboTextOf(row.value(column));
                return add(text.toUtf8(), text);
            }
            const QByteArrayView bytes = row.utf8(column);
            const auto found = numbers.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
            if (found != numbers.constEnd()) {
                return *found;
            }
            return add(bytes.toByteArray(), QString::fromUtf8(bytes));
        }
        int add(const QByteArray& bytes, const QString& text)
        {
            const auto found = numbers.constFind(bytes);
            if (found != numbers.constEnd()) {
                return *found;
            }
            // Bytes that decode to a text already seen (damaged UTF-8 does) share its number,
            // as the texts themselves are the keys.
            const auto same = byText.constFind(text);
            const int number = same != byText.constEnd() ? *same : static_cast<int>(texts.size());
            if (same == byText.constEnd()) {
                byText.insert(text, number);
                texts.append(text);
            }
            numbers.insert(bytes, number);
            return number;
        }
        QHash<QString, int> byText;
    };
    Interned airports;
    Interned services;
    Interned dates;
    std::vector<std::optional<std::optional<QDateTime>>> parsedDates;
    const auto observedAt = [&](int date) -> std::optional<QDateTime> {
        if (date < 0) {
            return std::nullopt;
        }
        if (parsedDates.size() <= static_cast<std::size_t>(date)) {
            parsedDates.resize(static_cast<std::size_t>(date) + 1);
        }
        auto& parsed = parsedDates[static_cast<std::size_t>(date)];
        if (!parsed) {
            parsed = fboObservedAt(SqlValue(dates.texts[date]));
        }
        return *parsed;
    };
    // A date column as its number; -1 for a value that is not a text, or an empty one (no date).
    const auto dateOf = [&](const RowCursor& row, int column) {
        if (row.storageClass(column) != StorageClass::text || row.utf8(column).isEmpty()) {
            return -1;
        }
        return dates.number(row, column);
    };

    struct Effective {
        int airport = 0;
        double price = 0;
        int observed = -1;
        bool alive = true;
    };
    struct KeyHash {
        std::size_t operator()(const std::pair<qint64, int>& key) const noexcept { return qHashMulti(0, key.first, key.second); }
    };
    std::vector<Effective> table;
    std::unordered_map<std::pair<qint64, int>, std::size_t, KeyHash> slots;
    slots.reserve(4096);
    bool integerIds = true;

    // Each FBO's airport, read once: the price rows then need no lookup into the FBO table.
    std::unordered_map<qint64, int> airportOfFbo;
    airportOfFbo.reserve(8192);
    db.forEachRow(QStringLiteral("SELECT id, airport_id FROM fbos"), {}, [&](const RowCursor& row) {
        if (!integerIds) {
            return;
        }
        if (row.storageClass(0) != StorageClass::integer) {
            integerIds = false;
            return;
        }
        airportOfFbo.emplace(row.integer(0), airports.number(row, 1));
    });
    if (!integerIds) {
        return std::nullopt;
    }
    const QString baselineSql = QStringLiteral("SELECT fbo_id, price, service_type%1 FROM fuel_prices "
                                               "WHERE fuel_type = ? AND price IS NOT NULL")
                                    .arg(overridesExist ? QStringLiteral(", observed_at") : QString());
    db.forEachRow(baselineSql, {fuelType}, [&](const RowCursor& row) {
        if (!integerIds) {
            return;
        }
        if (row.storageClass(0) != StorageClass::integer) {
            integerIds = false;
            return;
        }
        const auto fbo = airportOfFbo.find(row.integer(0));
        if (fbo == airportOfFbo.end()) {
            return; // no such FBO: the join leaves the row out
        }
        const StorageClass priceClass = row.storageClass(1);
        if (priceClass != StorageClass::integer && priceClass != StorageClass::real) {
            return;
        }
        const std::pair<qint64, int> key{row.integer(0), services.number(row, 2)};
        const Effective entry{fbo->second, row.number(1), overridesExist ? dateOf(row, 3) : -1, true};
        const auto [slot, added] = slots.try_emplace(key, table.size());
        if (added) {
            table.push_back(entry);
        } else {
            table[slot->second] = entry;
        }
    });
    if (!integerIds) {
        return std::nullopt;
    }

    if (overridesExist) {
        db.forEachRow(QStringLiteral("SELECT o.fbo_id, f.airport_id, o.price, o.service_type, o.available, o.observed_at "
                                     "FROM fuel_price_overrides o JOIN fbos f ON o.fbo_id = f.id WHERE o.fuel_type = ?"),
                      {fuelType}, [&](const RowCursor& row) {
                          if (!integerIds) {
                              return;
                          }
                          if (row.storageClass(0) != StorageClass::integer) {
                              integerIds = false;
                              return;
                          }
                          const std::pair<qint64, int> key{row.integer(0), services.number(row, 3)};
                          const int observed = dateOf(row, 5);
                          const auto found = slots.find(key);
                          if (found != slots.end() && fboOverrideIsOlder(observedAt(table[found->second].observed), observedAt(observed))) {
                              return;
                          }
                          const StorageClass priceClass = row.storageClass(2);
                          const bool priced = priceClass == StorageClass::integer || priceClass == StorageClass::real;
                          const StorageClass availableClass = row.storageClass(4);
                          const bool unavailable =
                              (availableClass == StorageClass::integer || availableClass == StorageClass::real) && row.number(4) == 0;
                          if (unavailable || !priced) {
                              if (found != slots.end()) {
                                  table[found->second].alive = false;
                                  slots.erase(found);
                              }
                              return;
                          }
                          const Effective entry{airports.number(row, 1), row.number(2), observed, true};
                          if (found != slots.end()) {
                              table[found->second] = entry;
                          } else {
                              slots.emplace(key, table.size());
                              table.push_back(entry);
                          }
                      });
        if (!integerIds) {
            return std::nullopt;
        }
    }

    std::vector<std::optional<double>> lowest(static_cast<std::size_t>(airports.texts.size()));
    for (const Effective& entry : table) {
        if (!entry.alive) {
            continue;
        }
        auto& held = lowest[static_cast<std::size_t>(entry.airport)];
        if (!held || entry.price < *held) {
            held = entry.price;
        }
    }
    FboLocalDataSourceImpl::CheapestPrices cheapest;
    cheapest.reserve(airports.texts.size());
    for (std::size_t i = 0; i < lowest.size(); ++i) {
        if (lowest[i]) {
            cheapest.insert(airports.texts[static_cast<qsizetype>(i)], *lowest[i]);
        }
    }
    return cheapest;
}

} // namespace

FboLocalDataSourceImpl::CheapestPrices FboLocalDataSourceImpl::cheapestPricesIn(const QString& path, const QString& fuelType)
{
    const auto db = Database::open(path, Database::OpenMode::readOnly);
    const bool overridesExist = fboHasOverrideTable(*db);
    if (std::optional<CheapestPrices> cheapest = fboCheapestByIntegerIds(*db, fuelType, overridesExist)) {
        return std::move(*cheapest);
    }
    return fboCheapestByTextKeys(*db, fuelType, overridesExist);
}

} // namespace qm
