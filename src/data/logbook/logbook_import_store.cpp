#include "data/logbook/logbook_import_store.h"

#include "core/database/database.h"
#include "core/utils/clock.h"
#include "data/logbook/compact_json_members.h"
#include "data/logbook/duplicate_key_set.h"
#include "data/logbook/logbook_duplicate_key.h"
#include "data/sync/logbook_store.h"
#include "domain/common/lenient_json.h"
#include "domain/logbook/flight_date.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace qm {
namespace {

// A row's UTF-8 text written into room made for it beforehand (see rowText), a byte at a time
// without a check of the room each.
class RowTextWriter {
public:
    explicit RowTextWriter(char* start) : m_p(start) {}
    char* end() const { return m_p; }

    void raw(QLatin1StringView text)
    {
        std::memcpy(m_p, text.data(), static_cast<std::size_t>(text.size()));
        m_p += text.size();
    }
    void byte(char c) { *m_p++ = c; }
    void whole(qint64 value) { m_p = std::to_chars(m_p, m_p + 24, value).ptr; }

    // As QJsonDocument writes a double: a whole number no larger than a double holds exactly
    // (2^53) as that integer, any other as its shortest text. Hours of one decimal, nearly all of
    // a logbook, are written here directly: the shortest text that reads back as the double
    // nearest n/10 is n/10 itself, for any n this small.
    void number(double value)
    {
        if (std::trunc(value) == value && std::abs(value) < 9007199254740992.0) {
            whole(static_cast<qint64>(value));
            return;
        }
        const double tenths = std::round(value * 10.0);
        if (tenths > 0.0 && tenths < 100'000.0 && tenths / 10.0 == value) {
            const int n = static_cast<int>(tenths);
            whole(n / 10);
            byte('.');
            byte(static_cast<char>('0' + n % 10));
            return;
        }
        if (!std::isfinite(value)) {
            raw(QLatin1StringView("null"));
            return;
        }
        const QByteArray shortest = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
        raw(QLatin1StringView(shortest.constData(), shortest.size()));
    }

    // The text as a JSON string; false when it holds a character that QJsonDocument escapes in
    // its own way (a control character, half of a surrogate pair): the row is then written
    // through a QJsonObject.
    bool text(const QString& text)
    {
        byte('"');
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x80) {
                if (u < 0x20) {
                    return false;
                }
                if (u == u'"' || u == u'\\') {
                    byte('\\');
                }
                byte(static_cast<char>(u));
            } else if (c.isSurrogate()) {
                return false;
            } else if (u < 0x800) {
                byte(static_cast<char>(0xc0 | (u >> 6)));
                byte(static_cast<char>(0x80 | (u & 0x3f)));
            } else {
                byte(static_cast<char>(0xe0 | (u >> 12)));
                byte(static_cast<char>(0x80 | ((u >> 6) & 0x3f)));
                byte(static_cast<char>(0x80 | (u & 0x3f)));
            }
        }
        byte('"');
        return true;
    }

private:
    char* m_p;
};

// The members of a stored entry its duplicate key is made of.
constexpr std::array<QLatin1StringView, 5> kKeyMembers{QLatin1StringView("date"), QLatin1StringView("aircraftTailNumber"),
                                                       QLatin1StringView("departure"), QLatin1StringView("destination"),
                                                       QLatin1StringView("totalTime")};

// The day of a stored date as FlightDate::fromEpochMs reads it. A UTC midnight, as this system
// stores every flight's date, is counted out in days: a QDateTime per stored entry costs more
// than the rest of its key.
QDate storedFlightDate(qint64 epochMs)
{
    constexpr qint64 msPerDay = 86'400'000;
    constexpr qint64 unixEpochJulianDay = 2'440'588;
    if (epochMs % msPerDay == 0 && std::abs(epochMs / msPerDay) < 1'000'000) {
        return QDate::fromJulianDay(unixEpochJulianDay + epochMs / msPerDay);
    }
    return FlightDate::fromEpochMs(epochMs);
}

// The stored key, each field read as LogbookEntry::fromJson reads it. Only the five fields of
// the key: the whole entry would also turn its two instants into local times, a time-zone
// look-up each, which costs more than the rest of the read at 10,000 entries.
void appendStoredImportKey(std::vector<char16_t>& out, const std::vector<QJsonValue>& members, const ManualClock& fixed)
{
    const auto dateMs = lenient_json::readEpochMs(members[0]).ms;
    const QDate date = dateMs ? storedFlightDate(*dateMs) : FlightDate::today(fixed);
    const auto text = [&members](std::size_t i) { return lenient_json::asText(members[i]).value_or(QString()); };
    LogbookDuplicateKey::append(out, date, text(1), text(2), text(3), lenient_json::asReal(members[4]).value_or(0.0));
}

// The key of a stored text in the plain form whose key members are spelled as this system writes
// them: the date a whole number at a UTC midnight, the texts as texts, the hours as a number (or
// any of them absent), appended to out. False for any other spelling (out as it was), which is
// read through QJsonValue.
bool appendPlainStoredKey(std::vector<char16_t>& out, const std::vector<QByteArrayView>& spelled)
{
    constexpr qint64 msPerDay = 86'400'000;
    constexpr qint64 unixEpochJulianDay = 2'440'588;
    const QByteArrayView dateSpelling = spelled[0];
    const qsizetype dateDigits = dateSpelling.size() - (dateSpelling.startsWith('-') ? 1 : 0);
    qint64 dateMs = 0;
    if (dateDigits < 1 || dateDigits > 15) {
        return false;
    }
    if (const auto [end, error] = std::from_chars(dateSpelling.data(), dateSpelling.data() + dateSpelling.size(), dateMs);
        error != std::errc() || end != dateSpelling.data() + dateSpelling.size() || dateMs % msPerDay != 0
        || std::abs(dateMs / msPerDay) >= 1'000'000) {
        return false;
    }
    std::array<QLatin1StringView, 3> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const QByteArrayView spelling = spelled[i + 1];
        if (spelling.isEmpty()) {
            continue;
        }
        // The scanner has checked a text's characters: printable ASCII without escapes.
        if (spelling.front() != '"') {
            return false;
        }
        texts[i] = QLatin1StringView(spelling.data() + 1, spelling.size() - 2);
    }
    double hours = 0.0;
    if (const QByteArrayView spelling = spelled[4]; !spelling.isEmpty()) {
        const bool numberSpelled = spelling.front() == '-' || (spelling.front() >= '0' && spelling.front() <= '9');
        const bool whole = !spelling.contains('.');
        if (!numberSpelled || (whole && spelling.size() - (spelling.startsWith('-') ? 1 : 0) > 15)) {
            return false;
        }
        // As CompactJsonMembers::read reads a number: a whole one as an integer, any other
        // rounded to the nearest double (as Qt's reader does too).
        const char* const end = spelling.data() + spelling.size();
        qint64 wholeHours = 0;
        const auto read = whole ? std::from_chars(spelling.data(), end, wholeHours) : std::from_chars(spelling.data(), end, hours);
        if (read.ec != std::errc() || read.ptr != end) {
            return false;
        }
        if (whole) {
            hours = static_cast<double>(wholeHours);
        }
    }
    LogbookDuplicateKey::append(out, QDate::fromJulianDay(unixEpochJulianDay + dateMs / msPerDay), texts[0], texts[1], texts[2], hours);
    return true;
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
// system's generator per id costs more than the id's insert. They are sorted as bytes, before
// they are written: lower-case hexadecimal digits keep the order of the bytes they spell.
QStringList newImportIds(qsizetype count)
{
    std::array<quint32, 16> seed{};
    QRandomGenerator::system()->fillRange(seed.data(), static_cast<qsizetype>(seed.size()));
    QRandomGenerator generator(seed.data(), static_cast<qsizetype>(seed.size()));
    std::vector<std::array<char, 16>> uuids(static_cast<std::size_t>(count));
    for (std::array<char, 16>& bytes : uuids) {
        std::array<quint32, 4> words{};
        generator.fillRange(words.data(), static_cast<qsizetype>(words.size()));
        std::memcpy(bytes.data(), words.data(), bytes.size());
        // The version (4, random) and the variant (RFC 4122), as QUuid::createUuid sets them.
        bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);
        bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);
    }
    std::sort(uuids.begin(), uuids.end(), [](const std::array<char, 16>& a, const std::array<char, 16>& b) {
        return std::memcmp(a.data(), b.data(), a.size()) < 0;
    });
    QStringList ids;
    ids.reserve(count);
    for (const std::array<char, 16>& bytes : uuids) {
        ids.append(QStringLiteral("import_") + QUuid::fromRfc4122(QByteArrayView(bytes.data(), bytes.size())).toString(QUuid::WithoutBraces));
    }
    return ids;
}

} // namespace

namespace {

DuplicateKeySet storedKeySet(Database& db, const QString& owner, qint64 nowMs)
{
    const ManualClock fixed(nowMs);
    // Room for every row's key at once (a count SQLite reads from the smallest index), rather
    // than a table that grows as they are read.
    DuplicateKeySet keys(static_cast<std::size_t>(
        std::max<qint64>(0, db.queryOne(QStringLiteral("SELECT count(*) AS n FROM logbook_cache"))->integer(QStringLiteral("n")))));
    std::vector<char16_t> key;
    db.forEachRow(QStringLiteral("SELECT data_json FROM logbook_cache WHERE owner_id = ? AND sync_state <> 'pending_delete'"), {owner},
                  [&](const RowCursor& row) {
                      if (row.storageClass(0) != StorageClass::text) {
                          // Fails as reading the whole row would, naming the column.
                          row.row().text(QStringLiteral("data_json"));
                      }
                      const QByteArrayView json = row.utf8(0);
                      key.clear();
                      const std::optional<std::vector<QByteArrayView>> spelled = CompactJsonMembers::spellings(json, kKeyMembers);
                      if (!spelled || !appendPlainStoredKey(key, *spelled)) {
                          appendStoredImportKey(key, storedKeyMembers(json), fixed);
                      }
                      keys.insert(std::u16string_view(key.data(), key.size()));
                  });
    return keys;
}

} // namespace

QSet<QString> LogbookImportStore::storedKeys(Database& db, const QString& owner, qint64 nowMs)
{
    return storedKeySet(db, owner, nowMs).toSet();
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

QByteArray LogbookImportStore::rowText(const ImportedFlight& f, const QString& id, qint64 nowMs)
{
    // Written member by member into one text, in the order a QJsonObject keeps its keys (sorted),
    // so that no member needs a text of its own. The room: the names, the punctuation and the
    // numbers take well under 2,048 bytes, and a character of a text at most three (a quote or a
    // backslash two, any other below U+0800 two, the rest of the plane three).
    const qsizetype texts = id.size() + f.aircraftTailNumber.size() + f.aircraftType.size() + f.departure.size()
        + f.destination.size() + f.remarks.value_or(QString()).size() + f.route.value_or(QString()).size();
    thread_local std::vector<char> room;
    room.resize(static_cast<std::size_t>(2048 + 3 * texts));
    RowTextWriter out(room.data());
    bool plain = true;
    bool first = true;
    const auto key = [&](QLatin1StringView name) {
        out.byte(first ? '{' : ',');
        first = false;
        out.byte('"');
        out.raw(name);
        out.raw(QLatin1StringView("\":"));
    };
    const auto text = [&](QLatin1StringView name, const QString& value) {
        key(name);
        plain = plain && out.text(value);
    };
    const auto whole = [&](QLatin1StringView name, qint64 value) {
        key(name);
        out.whole(value);
    };
    const auto hours = [&](QLatin1StringView name, const std::optional<double>& value) {
        if (value) {
            key(name);
            out.number(*value);
        }
    };
    const auto optionalText = [&](QLatin1StringView name, const std::optional<QString>& value) {
        if (value) {
            text(name, *value);
        }
    };
    hours(QLatin1StringView("actualInstrumentTime"), f.actualInstrumentTime);
    text(QLatin1StringView("aircraftTailNumber"), f.aircraftTailNumber);
    text(QLatin1StringView("aircraftType"), f.aircraftType);
    whole(QLatin1StringView("createdAt"), nowMs);
    hours(QLatin1StringView("crossCountryTime"), f.crossCountryTime);
    whole(QLatin1StringView("date"), FlightDate::toEpochMs(f.date));
    text(QLatin1StringView("departure"), f.departure);
    text(QLatin1StringView("destination"), f.destination);
    hours(QLatin1StringView("dualReceivedTime"), f.dualReceivedTime);
    key(QLatin1StringView("flightRules"));
    out.raw(f.isIfr ? QLatin1StringView("\"ifr\"") : QLatin1StringView("\"vfr\""));
    whole(QLatin1StringView("holds"), f.holds);
    text(QLatin1StringView("id"), id);
    whole(QLatin1StringView("instrumentApproaches"), f.instrumentApproaches);
    key(QLatin1StringView("isCrossCountry"));
    out.raw(f.isCrossCountry ? QLatin1StringView("true") : QLatin1StringView("false"));
    whole(QLatin1StringView("landingsDay"), f.landingsDay);
    whole(QLatin1StringView("landingsFullStop"), f.landingsFullStop);
    whole(QLatin1StringView("landingsNight"), f.landingsNight);
    if (f.landingsNightFullStop) {
        whole(QLatin1StringView("landingsNightFullStop"), *f.landingsNightFullStop);
    }
    hours(QLatin1StringView("nightTime"), f.nightTime);
    hours(QLatin1StringView("picTime"), f.picTime);
    optionalText(QLatin1StringView("remarks"), f.remarks);
    optionalText(QLatin1StringView("route"), f.route);
    hours(QLatin1StringView("sicTime"), f.sicTime);
    hours(QLatin1StringView("simulatedInstrumentTime"), f.simulatedInstrumentTime);
    hours(QLatin1StringView("soloTime"), f.soloTime);
    hours(QLatin1StringView("totalTime"), f.totalTime);
    whole(QLatin1StringView("updatedAt"), nowMs);
    out.byte('}');
    if (!plain) {
        // Through a text, as the cache has always stored this form.
        return QString::fromUtf8(QJsonDocument(row(f, id, nowMs)).toJson(QJsonDocument::Compact)).toUtf8();
    }
    return QByteArray(room.data(), out.end() - room.data());
}

LogbookImportOutcome LogbookImportStore::store(Database& db, const QString& owner, qint64 nowMs, const std::vector<ImportedFlight>& flights,
                                               Phases* phases)
{
    Phases timed;
    QElapsedTimer clock;
    clock.start();
    const auto lap = [&clock] { return static_cast<double>(clock.nsecsElapsed()) / 1e6; };
    // Every flight of the file gets an id and its text on another thread, and its key on a third,
    // while this one reads the stored keys: none needs another, and the texts and the stored keys
    // are each a fifth of the import. The ids of the flights found stored are dropped, and those
    // kept are still in ascending order.
    struct Written {
        QStringList ids;
        std::vector<QByteArray> texts;
    };
    QFuture<Written> writing = QtConcurrent::run([&flights, nowMs] {
        Written written;
        written.ids = newImportIds(static_cast<qsizetype>(flights.size()));
        const QStringList& ids = written.ids;
        written.texts.reserve(flights.size());
        for (std::size_t i = 0; i < flights.size(); ++i) {
            written.texts.push_back(rowText(flights[i], ids[static_cast<qsizetype>(i)], nowMs));
        }
        return written;
    });
    // The file's keys on a third thread: the texts take longer than the stored keys.
    // All in one buffer, each key ending where the next begins.
    struct FileKeys {
        std::vector<char16_t> units;
        std::vector<std::size_t> ends;
        std::u16string_view operator[](std::size_t i) const
        {
            const std::size_t start = i == 0 ? 0 : ends[i - 1];
            return std::u16string_view(units.data() + start, ends[i] - start);
        }
    };
    QFuture<FileKeys> keying = QtConcurrent::run([&flights] {
        FileKeys keys;
        keys.units.reserve(flights.size() * 32);
        keys.ends.reserve(flights.size());
        for (const ImportedFlight& f : flights) {
            LogbookDuplicateKey::append(keys.units, f.date, f.aircraftTailNumber, f.departure, f.destination, f.totalTime);
            keys.ends.push_back(keys.units.size());
        }
        return keys;
    });
    // They read the flights of this frame: waited for however this one ends.
    const auto waitForWriting = qScopeGuard([&writing, &keying] {
        writing.waitForFinished();
        keying.waitForFinished();
    });
    // The transaction's pages kept in memory until its commit (the connection is the import's
    // own): with SQLite's usual 2 MB a 10,000-flight import spills pages into the file midway,
    // each spill syncing the journal first, and writes many of them twice.
    db.executeScript(QStringLiteral("PRAGMA cache_size = -65536"));

    // The keys are read in the transaction that stores, so no write comes between the duplicate
    // check and the insert; immediate, so that the read lock never has to become a write lock
    // another connection may hold by then.
    const LogbookImportOutcome outcome = db.transaction(
        [&] {
            const double begun = lap();
            const DuplicateKeySet stored = storedKeySet(db, owner, nowMs);
            timed.storedKeys = lap() - begun;
            // The file's own keys apart, with room for all of them at once: added to the stored
            // ones, they would make the table grow again.
            DuplicateKeySet keys(flights.size());
            Written written = writing.result();
            const FileKeys fileKeys = keying.result();
            std::vector<LogbookStore::ImportedRow> rows;
            rows.reserve(flights.size());
            int duplicates = 0;
            for (std::size_t i = 0; i < flights.size(); ++i) {
                if (stored.contains(fileKeys[i]) || !keys.insert(fileKeys[i])) {
                    ++duplicates;
                    continue;
                }
                rows.push_back({written.ids[static_cast<qsizetype>(i)], std::move(written.texts[i])});
            }
            const double inserting = lap();
            if (!rows.empty()) {
                LogbookStore::insertImportedRows(db, owner, rows, nowMs, LogbookStore::ImportedIds::fresh);
            }
            timed.rows = lap() - inserting;
            timed.commit = lap();
            return LogbookImportOutcome{duplicates, static_cast<int>(rows.size())};
        },
        Database::TransactionKind::immediate);
    timed.commit = lap() - timed.commit;
    if (phases) {
        *phases = timed;
    }
    return outcome;
}

} // namespace qm
