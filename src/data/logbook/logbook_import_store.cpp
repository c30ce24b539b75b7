#include "data/logbook/logbook_import_store.h"

#include "core/database/database.h"
#include "core/utils/clock.h"
#include "data/logbook/compact_json_members.h"
#include "data/logbook/logbook_repository_impl.h"
#include "data/sync/logbook_store.h"
#include "domain/common/lenient_json.h"
#include "domain/logbook/flight_date.h"

#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>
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

// The members of a stored entry its duplicate key is made of.
constexpr std::array<QLatin1StringView, 5> kKeyMembers{QLatin1StringView("date"), QLatin1StringView("aircraftTailNumber"),
                                                       QLatin1StringView("departure"), QLatin1StringView("destination"),
                                                       QLatin1StringView("totalTime")};

// The stored key, each field read as LogbookEntry::fromJson reads it. Only the five fields of
// the key: the whole entry would also turn its two instants into local times, a time-zone
// look-up each, which costs more than the rest of the read at 10,000 entries.
QString storedImportKey(const std::vector<QJsonValue>& members, const ManualClock& fixed)
{
    const auto dateMs = lenient_json::readEpochMs(members[0]).ms;
    const QDate date = dateMs ? FlightDate::fromEpochMs(*dateMs) : FlightDate::today(fixed);
    const auto text = [&members](std::size_t i) { return lenient_json::asText(members[i]).value_or(QString()); };
    return LogbookRepositoryImpl::duplicateKey(date, text(1), text(2), text(3), lenient_json::asReal(members[4]).value_or(0.0));
}

// The key fields of a stored entry's text: read in place when the text is in the plain form
// this system writes, else through QJsonDocument (whose empty object a malformed text gives).
std::vector<QJsonValue> storedKeyMembers(QByteArrayView json)
{
    if (std::optional<std::vector<QJsonValue>> members = CompactJsonMembers::read(json, kKeyMembers)) {
        return std::move(*members);
    }
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), json.size())).object();
    std::vector<QJsonValue> members;
    members.reserve(kKeyMembers.size());
    for (const QLatin1StringView key : kKeyMembers) {
        members.push_back(object.value(key));
    }
    return members;
}

// Fresh ids for the new rows, "import_" and a random version 4 UUID each as ever, handed out in
// ascending order so that each insert lands next to the last one in the id index rather than
// anywhere in it. The UUIDs come from a generator seeded once by the system's: a draw from the
// system's generator per id costs more than the id's insert.
QStringList newImportIds(qsizetype count)
{
    std::array<quint32, 16> seed{};
    QRandomGenerator::system()->fillRange(seed.data(), static_cast<qsizetype>(seed.size()));
    QRandomGenerator generator(seed.data(), static_cast<qsizetype>(seed.size()));
    QStringList ids;
    ids.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        std::array<quint32, 4> words{};
        generator.fillRange(words.data(), static_cast<qsizetype>(words.size()));
        QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
        // The version (4, random) and the variant (RFC 4122), as QUuid::createUuid sets them.
        bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);
        bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);
        ids.append(QStringLiteral("import_") + QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces));
    }
    ids.sort();
    return ids;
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
                      keys.insert(storedImportKey(storedKeyMembers(row.utf8(0)), fixed));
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
    // The keys are read in the transaction that stores, so no write comes between the duplicate
    // check and the insert; immediate, so that the read lock never has to become a write lock
    // another connection may hold by then.
    return db.transaction(
        [&] {
            QSet<QString> keys = storedKeys(db, owner, nowMs);
            std::vector<const ImportedFlight*> fresh;
            fresh.reserve(flights.size());
            int duplicates = 0;
            for (const ImportedFlight& flight : flights) {
                const QString key = LogbookRepositoryImpl::duplicateKey(flight.date, flight.aircraftTailNumber, flight.departure,
                                                                        flight.destination, flight.totalTime);
                if (keys.contains(key)) {
                    ++duplicates;
                    continue;
                }
                keys.insert(key);
                fresh.push_back(&flight);
            }
            const QStringList ids = newImportIds(static_cast<qsizetype>(fresh.size()));
            std::vector<LogbookStore::ImportedRow> rows;
            rows.reserve(fresh.size());
            for (std::size_t i = 0; i < fresh.size(); ++i) {
                const QString& id = ids[static_cast<qsizetype>(i)];
                rows.push_back({id, rowText(*fresh[i], id, nowMs)});
            }
            if (!rows.empty()) {
                LogbookStore::insertImportedRows(db, owner, rows, nowMs, LogbookStore::ImportedIds::fresh);
            }
            return LogbookImportOutcome{duplicates, static_cast<int>(rows.size())};
        },
        Database::TransactionKind::immediate);
}

} // namespace qm
