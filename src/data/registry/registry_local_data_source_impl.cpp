#include "data/registry/registry_local_data_source_impl.h"

#include "core/log/app_logger.h"
#include "core/database/database.h"
#include "core/database/downloaded_database.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace qm {
namespace {

// The readers alive now, for releaseAll (UI thread only).
QSet<RegistryLocalDataSourceImpl*>& liveRegistryReaders()
{
    static QSet<RegistryLocalDataSourceImpl*> readers;
    return readers;
}

} // namespace

RegistryLocalDataSourceImpl::RegistryLocalDataSourceImpl(const QString& dataDirectory)
    : m_databasePath(QDir(dataDirectory).filePath(QStringLiteral("registry/registry.db")))
{
    liveRegistryReaders().insert(this);
}

RegistryLocalDataSourceImpl::~RegistryLocalDataSourceImpl() { liveRegistryReaders().remove(this); }

void RegistryLocalDataSourceImpl::releaseAll()
{
    for (RegistryLocalDataSourceImpl* reader : liveRegistryReaders()) {
        reader->m_db.reset();
        reader->m_cache.clear();
    }
}

QCoro::Task<std::optional<AircraftRegistration>> RegistryLocalDataSourceImpl::lookupByIcao(QString icaoHex)
{
    const QString text = icaoHex.trimmed();
    // Hex digits only: no sign, no "0x", nothing that toLongLong would also accept.
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{1,15}$"));
    if (!hexDigits.match(text).hasMatch()) {
        co_return std::nullopt;
    }
    const qint64 address = text.toLongLong(nullptr, 16);

    if (const auto* cached = m_cache.get(address)) {
        co_return *cached;
    }
    Database* db = database();
    if (!db) {
        co_return std::nullopt;
    }
    std::optional<AircraftRegistration> answer;
    try {
        const auto row = db->queryOne(
            QStringLiteral("SELECT icao24, n_number, registrant, mfr, model, type_aircraft, year_mfr, registrant_type "
                           "FROM aircraft_registry WHERE icao24 = ? LIMIT 1"),
            {address});
        if (row) {
            answer = fromRow(*row);
        }
    } catch (const std::exception& e) {
        AppLogger::debug(QStringLiteral("RegistryLocalDataSource"), QStringLiteral("Error querying by icao24: %1").arg(QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
    m_cache.put(address, answer);
    co_return answer;
}

QCoro::Task<void> RegistryLocalDataSourceImpl::close()
{
    m_db.reset();
    m_cache.clear();
    co_return;
}

Database* RegistryLocalDataSourceImpl::database()
{
    if (m_db) {
        return m_db.get();
    }
    // Looked for on every call, so a registry installed while the map is open is found.
    const QString path = databasePath();
    if (!QFileInfo::exists(path)) {
        return nullptr;
    }
    try {
        // A downloaded file: checked once before it is used, so a view in place of the table
        // cannot hang a lookup.
        DownloadedDatabase::check(path, QStringLiteral("The aircraft registry"),
                                  {.tables = {{QStringLiteral("aircraft_registry"), {QStringLiteral("n_number")}}}});
        m_db = Database::open(path, Database::OpenMode::readOnly);
    } catch (const std::exception& e) {
        AppLogger::debug(QStringLiteral("RegistryLocalDataSource"), QStringLiteral("Error opening registry.db: %1").arg(QString::fromUtf8(e.what())));
        return nullptr;
    }
    return m_db.get();
}

std::optional<AircraftRegistration> RegistryLocalDataSourceImpl::fromRow(const Row& row)
{
    const SqlValue icao = row.value(QStringLiteral("icao24"));
    const SqlValue nNumber = row.value(QStringLiteral("n_number"));
    if (!icao.isInteger() || !nNumber.isText()) {
        return std::nullopt;
    }
    AircraftRegistration r;
    r.icao24 = AircraftRegistration::icaoText(icao.integer());
    r.nNumber = nNumber.text();
    // The other columns are text or null; a value of another kind fails the row (and the lookup).
    r.registrant = row.optText(QStringLiteral("registrant")).value_or(QString());
    r.mfr = row.optText(QStringLiteral("mfr")).value_or(QString());
    r.model = row.optText(QStringLiteral("model")).value_or(QString());
    r.typeAircraft = row.optText(QStringLiteral("type_aircraft")).value_or(QString());
    r.registrantType = row.optText(QStringLiteral("registrant_type")).value_or(QString());
    if (const auto year = row.optInteger(QStringLiteral("year_mfr"))) {
        r.yearMfr = static_cast<int>(*year);
    }
    return r;
}

} // namespace qm
