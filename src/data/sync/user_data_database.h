#pragma once

#include "core/database/database.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace qm {

// An operation that needs the signed-in pilot ran while nobody was signed in.
class NoSignedInUserError : public DatabaseError {
public:
    NoSignedInUserError() : DatabaseError(QStringLiteral("UserDataCache: no signed-in user")) {}
};

// The connection to "user_data.db" and whose rows it serves. The file is opened (created or
// upgraded through UserDataSchema) on first use and never closed. The stores of the file share
// it and report their changes to the queue through it. All calls come from the UI thread.
class UserDataDatabase : public QObject {
    Q_OBJECT
public:
    static inline const QString kFileName = QStringLiteral("user_data.db");

    // Over "user_data.db" in `directory` (created with its parents when missing). Does not open
    // the file.
    explicit UserDataDatabase(QString directory, QObject* parent = nullptr);
    ~UserDataDatabase() override;

    QString databasePath() const;

    // The signed-in pilot whose rows the stores read and write; none after sign-out. A change is
    // a change of whose queue is current.
    void setCurrentUser(const std::optional<QString>& userId);
    const std::optional<QString>& currentUser() const { return m_user; }

    // The open connection. The first access opens the file; accesses made while that runs share
    // it. A failure reaches the caller and the next access tries again.
    QCoro::Task<Database*> database();
    // The connection for an operation on the signed-in pilot's rows; rows without an owner are
    // taken first. Throws NoSignedInUserError while nobody is signed in.
    QCoro::Task<Database*> userDatabase();

    // Called by a store after it changed the queue.
    void notifyQueueChanged() { Q_EMIT queueChanged(); }

Q_SIGNALS:
    // The queue (or whose queue is current) changed.
    void queueChanged();

private:
    std::unique_ptr<Database> open();
    void claimUnownedRows(Database& db, const QString& user);

    QString m_directory;
    std::unique_ptr<Database> m_db;
    std::optional<QString> m_user;
    // The pilot whose rows without an owner were taken in this process.
    std::optional<QString> m_claimedFor;
};

} // namespace qm
