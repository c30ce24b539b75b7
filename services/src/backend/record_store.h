#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace qm {
class Database;
class SqlValue;
}

namespace qm::services {

// One stored record of a user: the fields its functions keep, with the server's id, the client's
// own id when it gave one, and the server's times.
struct StoredRecord {
    qint64 seq = 0;
    QString id;
    QString userId;
    QString family;
    std::optional<QString> clientId;
    QJsonObject fields;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    std::optional<qint64> deletedAt;
};

// Every family of records (aircraft, checklists, logbook entries, ...) in one table of the
// backend's database, each row owned by one user. Every read and write names the owner, so no
// function can reach another user's rows; the few shared reads say so in their names.
class RecordStore {
public:
    explicit RecordStore(Database& db) : m_db(&db) {}

    static void createSchema(Database& db);

    // A new record with a fresh server id; returns the id.
    QString insert(const QString& userId, const QString& family, const std::optional<QString>& clientId,
                   const QJsonObject& fields, qint64 nowMs);
    // Live records only, unless withDeleted.
    std::optional<StoredRecord> byId(const QString& userId, const QString& family, const QString& id, bool withDeleted = false);
    std::optional<StoredRecord> byClientId(const QString& userId, const QString& family, const QString& clientId);
    // The user's one record of a family that holds a single record (preferences), or none.
    std::optional<StoredRecord> single(const QString& userId, const QString& family);
    // In the order they were stored.
    std::vector<StoredRecord> list(const QString& userId, const QString& family, bool withDeleted = false);

    // Writes the fields and the update time; a deleted record comes back to life.
    void replaceFields(const StoredRecord& record, const QJsonObject& fields, qint64 nowMs);
    // Keeps the record as a tombstone that lists still show with "deletedAt".
    void markDeleted(const StoredRecord& record, qint64 nowMs);
    // Both return the number of rows removed (0 when there was none).
    int remove(const StoredRecord& record);
    int removeAllOf(const QString& userId);
    int removeWhere(const QString& userId, const QString& family, const std::vector<StoredRecord>& records);

    // Records of every user of a family created after sinceMs (shared community data), in order.
    std::vector<StoredRecord> listSharedCreatedAfter(const QString& family, qint64 sinceMs);

    // The record as the app reads it: its fields with "_id", "_creationTime", "createdAt",
    // "updatedAt" (the fields' own times win), "clientId" when set and "deletedAt" on tombstones.
    static QJsonObject document(const StoredRecord& record);

private:
    std::vector<StoredRecord> select(const QString& where, const std::vector<SqlValue>& params);

    Database* m_db;
};

} // namespace qm::services
