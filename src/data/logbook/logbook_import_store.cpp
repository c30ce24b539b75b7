#include "data/logbook/logbook_import_store.h"

#include "core/database/database.h"
#include "core/utils/clock.h"
#include "data/logbook/logbook_repository_impl.h"
#include "data/sync/logbook_store.h"
#include "domain/common/lenient_json.h"
#include "domain/logbook/flight_date.h"

#include <QJsonDocument>
#include <QLocale>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cmath>

namespace qm {
namespace {

// One member of a row being written: its key and its value already as JSON text.
struct ImportMember {
    QLatin1StringView key;
    QString value;
};

QString importNumberText(double value)
{
    // As QJsonDocument writes a double.
    if (!std::isfinite(value)) {
        return QStringLiteral("null");
    }
    return QString::fromLatin1(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
}

// The text as a JSON string, or nothing when it holds a character that QJsonDocument escapes
// in its own way (a control character, half of a surrogate pair): the row is then written
// through a QJsonObject.
std::optional<QString> importStringText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('"'));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || c.isSurrogate()) {
            return std::nullopt;
        }
        if (u == u'"' || u == u'\\') {
            out.append(QLatin1Char('\\'));
        }
        out.append(c);
    }
    out.append(QLatin1Char('"'));
    return out;
}

// The stored keys, each read as LogbookEntry::fromJson reads it. Only the five fields of the
// key: the whole entry would also turn its two instants into local times, a time-zone look-up
// each, which costs more than the rest of the read at 10,000 entries.
QString storedImportKey(const QJsonObject& json, const ManualClock& fixed)
{
    const auto dateMs = lenient_json::readEpochMs(json.value(QLatin1StringView("date"))).ms;
    const QDate date = dateMs ? FlightDate::fromEpochMs(*dateMs) : FlightDate::today(fixed);
    const auto text = [&json](const char* key) { return lenient_json::asText(json.value(QLatin1StringView(key))).value_or(QString()); };
    return LogbookRepositoryImpl::duplicateKey(date, text("aircraftTailNumber"), text("departure"), text("destination"),
                                               lenient_json::asReal(json.value(QLatin1StringView("totalTime"))).value_or(0.0));
}

} // namespace

QSet<QString> LogbookImportStore::storedKeys(Database& db, const QString& owner, qint64 nowMs)
{
    const ManualClock fixed(nowMs);
    QSet<QString> keys;
    db.forEachRow(QStringLiteral("SELECT data_json FROM logbook_cache WHERE owner_id = ? AND sync_state <> 'pending_delete'"), {owner},
                  [&](const RowCursor& row) {
                      if (row.storageClass(0) != StorageClass::text) {
                          // Fails as reading the whole row would, naming the column.
                          row.row().text(QStringLiteral("data_json"));
                      }
                      const QByteArrayView bytes = row.utf8(0);
                      const QByteArray json = QByteArray::fromRawData(bytes.data(), bytes.size());
                      keys.insert(storedImportKey(QJsonDocument::fromJson(json).object(), fixed));
                  });
    return keys;
}

QJsonObject LogbookImportStore::row(const ImportedFlight& f, const QString& id, qint64 nowMs)
{
    QJsonObject r;
    r.insert(QStringLiteral("id"), id);
    r.insert(QStringLiteral("date"), FlightDate::toEpochMs(f.date));
    r.insert(QStringLiteral("aircraftTailNumber"), f.aircraftTailNumber);
    r.insert(QStringLiteral("aircraftType"), f.aircraftType);
    r.insert(QStringLiteral("departure"), f.departure);
    r.insert(QStringLiteral("destination"), f.destination);
    if (f.route) {
        r.insert(QStringLiteral("route"), *f.route);
    }
    r.insert(QStringLiteral("totalTime"), f.totalTime);
    const std::array<std::pair<const char*, const std::optional<double>*>, 8> hours{{
        {"picTime", &f.picTime},
        {"sicTime", &f.sicTime},
        {"dualReceivedTime", &f.dualReceivedTime},
        {"soloTime", &f.soloTime},
        {"crossCountryTime", &f.crossCountryTime},
        {"nightTime", &f.nightTime},
        {"actualInstrumentTime", &f.actualInstrumentTime},
        {"simulatedInstrumentTime", &f.simulatedInstrumentTime},
    }};
    for (const auto& [key, value] : hours) {
        if (*value) {
            r.insert(QLatin1String(key), **value);
        }
    }
    r.insert(QStringLiteral("landingsDay"), f.landingsDay);
    r.insert(QStringLiteral("landingsNight"), f.landingsNight);
    r.insert(QStringLiteral("landingsFullStop"), f.landingsFullStop);
    if (f.landingsNightFullStop) {
        r.insert(QStringLiteral("landingsNightFullStop"), *f.landingsNightFullStop);
    }
    r.insert(QStringLiteral("instrumentApproaches"), f.instrumentApproaches);
    r.insert(QStringLiteral("holds"), f.holds);
    r.insert(QStringLiteral("flightRules"), f.isIfr ? QStringLiteral("ifr") : QStringLiteral("vfr"));
    r.insert(QStringLiteral("isCrossCountry"), f.isCrossCountry);
    if (f.remarks) {
        r.insert(QStringLiteral("remarks"), *f.remarks);
    }
    r.insert(QStringLiteral("createdAt"), nowMs);
    r.insert(QStringLiteral("updatedAt"), nowMs);
    return r;
}

QString LogbookImportStore::rowText(const ImportedFlight& f, const QString& id, qint64 nowMs)
{
    std::vector<ImportMember> members;
    members.reserve(28);
    bool plain = true;
    const auto text = [&](const char* key, const QString& value) {
        std::optional<QString> written = importStringText(value);
        plain = plain && written.has_value();
        members.push_back({QLatin1StringView(key), written.value_or(QString())});
    };
    const auto whole = [&](const char* key, qint64 value) { members.push_back({QLatin1StringView(key), QString::number(value)}); };
    const auto hours = [&](const char* key, const std::optional<double>& value) {
        if (value) {
            members.push_back({QLatin1StringView(key), importNumberText(*value)});
        }
    };
    const auto flag = [&](const char* key, bool value) {
        members.push_back({QLatin1StringView(key), value ? QStringLiteral("true") : QStringLiteral("false")});
    };
    text("id", id);
    whole("date", FlightDate::toEpochMs(f.date));
    text("aircraftTailNumber", f.aircraftTailNumber);
    text("aircraftType", f.aircraftType);
    text("departure", f.departure);
    text("destination", f.destination);
    if (f.route) {
        text("route", *f.route);
    }
    hours("totalTime", f.totalTime);
    hours("picTime", f.picTime);
    hours("sicTime", f.sicTime);
    hours("dualReceivedTime", f.dualReceivedTime);
    hours("soloTime", f.soloTime);
    hours("crossCountryTime", f.crossCountryTime);
    hours("nightTime", f.nightTime);
    hours("actualInstrumentTime", f.actualInstrumentTime);
    hours("simulatedInstrumentTime", f.simulatedInstrumentTime);
    whole("landingsDay", f.landingsDay);
    whole("landingsNight", f.landingsNight);
    whole("landingsFullStop", f.landingsFullStop);
    if (f.landingsNightFullStop) {
        whole("landingsNightFullStop", *f.landingsNightFullStop);
    }
    whole("instrumentApproaches", f.instrumentApproaches);
    whole("holds", f.holds);
    text("flightRules", f.isIfr ? QStringLiteral("ifr") : QStringLiteral("vfr"));
    flag("isCrossCountry", f.isCrossCountry);
    if (f.remarks) {
        text("remarks", *f.remarks);
    }
    whole("createdAt", nowMs);
    whole("updatedAt", nowMs);
    if (!plain) {
        return QString::fromUtf8(QJsonDocument(row(f, id, nowMs)).toJson(QJsonDocument::Compact));
    }
    // A QJsonObject keeps its keys sorted and writes them in that order.
    std::sort(members.begin(), members.end(), [](const ImportMember& a, const ImportMember& b) { return a.key < b.key; });
    qsizetype size = 2;
    for (const ImportMember& m : members) {
        size += m.key.size() + m.value.size() + 4;
    }
    QString out;
    out.reserve(size);
    out.append(QLatin1Char('{'));
    for (const ImportMember& m : members) {
        if (out.size() > 1) {
            out.append(QLatin1Char(','));
        }
        out.append(QLatin1Char('"')).append(m.key).append(QLatin1StringView("\":")).append(m.value);
    }
    out.append(QLatin1Char('}'));
    return out;
}

LogbookImportOutcome LogbookImportStore::store(Database& db, const QString& owner, qint64 nowMs, const std::vector<ImportedFlight>& flights)
{
    QSet<QString> keys = storedKeys(db, owner, nowMs);
    std::vector<LogbookStore::ImportedRow> rows;
    rows.reserve(flights.size());
    int duplicates = 0;
    for (const ImportedFlight& flight : flights) {
        const QString key = LogbookRepositoryImpl::duplicateKey(flight.date, flight.aircraftTailNumber, flight.departure,
                                                                flight.destination, flight.totalTime);
        if (keys.contains(key)) {
            ++duplicates;
            continue;
        }
        keys.insert(key);
        QString id = QStringLiteral("import_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QString text = rowText(flight, id, nowMs);
        rows.push_back({std::move(id), std::move(text)});
    }
    if (!rows.empty()) {
        LogbookStore::insertImportedRows(db, owner, rows, nowMs);
    }
    return LogbookImportOutcome{duplicates, static_cast<int>(rows.size())};
}

} // namespace qm
