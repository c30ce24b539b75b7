/*
 * Keeps the records of all families in one SQLite table, with a family's own data as JSON text in
 * a single column. Reads go through one select helper that turns rows into records; writes address
 * a row by its seq together with its user. A row is live while deleted_at is null, and can be
 * marked deleted and later revived, or removed for good. For the app, a record is turned into one
 * flat JSON object.
 */
#include "backend/record_store.h"

#include "core/database/database.h"

#include <QJsonDocument>
#include <QUuid>

namespace qm::services {
namespace {

// Must name all the columns fromRow reads, since rows are read by column name.
const QString kColumns = QStringLiteral("seq, id, user_id, family, client_id, fields, created_at, updated_at, deleted_at");

StoredRecord fromRow(const Row& row)
{
    StoredRecord record;
    record.seq = row.integer("seq");
    record.id = row.text("id");
    record.userId = row.text("user_id");
    record.family = row.text("family");
    record.clientId = row.optText("client_id");
    // Text that isn't a JSON object gives an empty set of fields rather than an error.
    record.fields = QJsonDocument::fromJson(row.text("fields").toUtf8()).object();
    record.createdAt = row.integer("created_at");
    record.updatedAt = row.integer("updated_at");
    record.deletedAt = row.optInteger("deleted_at");
    return record;
}

QString jsonText(const QJsonObject& fields) { return QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)); }

} // namespace

// Can be run on an existing database, where it leaves the table as it is; a column added to this
// text would therefore not reach older databases. AUTOINCREMENT never reuses a seq, so ordering by
// it is the order of creation. The unique index lets a client id occur once per user and family,
// deleted rows included, while rows without one are unlimited.
void RecordStore::createSchema(Database& db)
{
    db.executeScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS records ("
        " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
        " id TEXT NOT NULL UNIQUE,"
        " user_id TEXT NOT NULL,"
        " family TEXT NOT NULL,"
        " client_id TEXT,"
        " fields TEXT NOT NULL,"
        " created_at INTEGER NOT NULL,"
        " updated_at INTEGER NOT NULL,"
        " deleted_at INTEGER);"
        "CREATE INDEX IF NOT EXISTS records_by_owner ON records(user_id, family, seq);"
        "CREATE UNIQUE INDEX IF NOT EXISTS records_by_client ON records(user_id, family, client_id) WHERE client_id IS NOT NULL;"
        "CREATE INDEX IF NOT EXISTS records_by_creation ON records(family, created_at);"));
}

// Adds a live row whose created and updated times are equal. A client id already in use in the
// family violates the unique index, so callers search with byClientId first.
QString RecordStore::insert(const QString& userId, const QString& family, const std::optional<QString>& clientId,
                            const QJsonObject& fields, qint64 nowMs)
{
    // Opaque like the hosted backend's ids, and never of the app's "local_" or "import_" forms.
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    m_db->execute(QStringLiteral("INSERT INTO records (id, user_id, family, client_id, fields, created_at, updated_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {id, userId, family, clientId, jsonText(fields), nowMs, nowMs});
    return id;
}

// The condition is pasted into the SQL, so it must be fixed text with a question mark for each
// value, and the values must follow in the same order. It may end in ORDER BY or LIMIT.
std::vector<StoredRecord> RecordStore::select(const QString& where, const std::vector<SqlValue>& params)
{
    std::vector<StoredRecord> records;
    for (const Row& row : m_db->query(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM records WHERE ") + where, params)) {
        records.push_back(fromRow(row));
    }
    return records;
}

// The user and family are part of the condition, so an id of another user or family finds nothing.
std::optional<StoredRecord> RecordStore::byId(const QString& userId, const QString& family, const QString& id, bool withDeleted)
{
    auto found = select(QStringLiteral("id = ? AND user_id = ? AND family = ?") +
                            (withDeleted ? QString() : QStringLiteral(" AND deleted_at IS NULL")),
                        {id, userId, family});
    return found.empty() ? std::nullopt : std::optional<StoredRecord>(std::move(found.front()));
}

// Finds deleted rows as well, unlike byId without withDeleted. The caller has to look at deletedAt
// if the difference matters.
std::optional<StoredRecord> RecordStore::byClientId(const QString& userId, const QString& family, const QString& clientId)
{
    auto found = select(QStringLiteral("user_id = ? AND family = ? AND client_id = ?"), {userId, family, clientId});
    return found.empty() ? std::nullopt : std::optional<StoredRecord>(std::move(found.front()));
}

// For families with one record per user. Should there be several live ones, the oldest is chosen,
// so reads and updates agree on the same row.
std::optional<StoredRecord> RecordStore::single(const QString& userId, const QString& family)
{
    auto found = select(QStringLiteral("user_id = ? AND family = ? AND deleted_at IS NULL ORDER BY seq LIMIT 1"), {userId, family});
    return found.empty() ? std::nullopt : std::optional<StoredRecord>(std::move(found.front()));
}

std::vector<StoredRecord> RecordStore::list(const QString& userId, const QString& family, bool withDeleted)
{
    return select(QStringLiteral("user_id = ? AND family = ?") + (withDeleted ? QString() : QStringLiteral(" AND deleted_at IS NULL")) +
                      QStringLiteral(" ORDER BY seq"),
                  {userId, family});
}

// Overwrites the whole JSON text, so a caller with a partial change must merge it first. Clearing
// deleted_at makes a deleted record live again; id, client id and creation time stay, and with
// them the record's place in the list.
void RecordStore::replaceFields(const StoredRecord& record, const QJsonObject& fields, qint64 nowMs)
{
    m_db->execute(QStringLiteral("UPDATE records SET fields = ?, updated_at = ?, deleted_at = NULL WHERE seq = ? AND user_id = ?"),
                  {jsonText(fields), nowMs, record.seq, record.userId});
}

// Keeps the row with its fields and client id, so that the deletion can be listed and compared
// with later writes.
void RecordStore::markDeleted(const StoredRecord& record, qint64 nowMs)
{
    m_db->execute(QStringLiteral("UPDATE records SET deleted_at = ?, updated_at = ? WHERE seq = ? AND user_id = ?"),
                  {nowMs, nowMs, record.seq, record.userId});
}

int RecordStore::remove(const StoredRecord& record)
{
    return m_db->execute(QStringLiteral("DELETE FROM records WHERE seq = ? AND user_id = ?"), {record.seq, record.userId});
}

// Covers all the user's families and the rows marked as deleted too.
int RecordStore::removeAllOf(const QString& userId)
{
    return m_db->execute(QStringLiteral("DELETE FROM records WHERE user_id = ?"), {userId});
}

// Deletes the given records one by one and answers how many rows went. One that is already gone,
// or belongs to another user or family, adds 0: three records with one gone before give 2.
int RecordStore::removeWhere(const QString& userId, const QString& family, const std::vector<StoredRecord>& records)
{
    int removed = 0;
    for (const StoredRecord& record : records) {
        removed += m_db->execute(QStringLiteral("DELETE FROM records WHERE seq = ? AND user_id = ? AND family = ?"),
                                 {record.seq, userId, family});
    }
    return removed;
}

// The one read here that spans all users, so its callers must be meant to see other pilots'
// records. The limit itself is excluded: with sinceMs 1000, a record created at 1000 is left out
// and one at 1001 is included. Equal times are ordered by seq.
std::vector<StoredRecord> RecordStore::listSharedCreatedAfter(const QString& family, qint64 sinceMs)
{
    return select(QStringLiteral("family = ? AND created_at > ? AND deleted_at IS NULL ORDER BY created_at, seq"), {family, sinceMs});
}

// Later inserts win, so the order matters. The store's times go in first as defaults, and fields
// of the same name replace them: a flight stored at 900 whose own createdAt is 500 shows createdAt
// 500 and _creationTime 900.
QJsonObject RecordStore::document(const StoredRecord& record)
{
    QJsonObject doc{{QStringLiteral("_id"), record.id},
                    {QStringLiteral("_creationTime"), static_cast<double>(record.createdAt)},
                    {QStringLiteral("createdAt"), record.createdAt},
                    {QStringLiteral("updatedAt"), record.updatedAt}};
    if (record.clientId) {
        doc.insert(QStringLiteral("clientId"), *record.clientId);
    }
    for (auto it = record.fields.constBegin(); it != record.fields.constEnd(); ++it) {
        doc.insert(it.key(), it.value());
    }
    // Added last, so that the row's mark decides and no stored field can hide it. Live records
    // have no such key.
    if (record.deletedAt) {
        doc.insert(QStringLiteral("deletedAt"), *record.deletedAt);
    }
    return doc;
}

} // namespace qm::services
