#pragma once

#include "platform/auth/session_storage.h"

#include <QJsonObject>
#include <QString>

namespace qm {

// The authentication client's session file: one small JSON object of text values, readable and
// writable by the owner only. Writes are atomic (temporary file renamed into place). A key that is
// removed never survives in the file: when the remaining values cannot be rewritten, or none
// remain, the file is deleted, and if it cannot be deleted it is truncated to nothing.
class FileSessionStorage : public SessionStorage {
public:
    // "clerk_session.json" in dataDirectory: where the app keeps the session.
    static QString filePathIn(const QString& dataDirectory);

    explicit FileSessionStorage(QString filePath);

    void initialize() override;
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;
    void terminate() override {}

    const QString& filePath() const { return m_filePath; }

protected:
    // File-system steps, replaceable so that tests can make them fail.
    virtual bool deleteFile(const QString& path);
    virtual bool saveFile(const QString& path, const QByteArray& bytes, QString* error);

private:
    void save();
    void wipe();

    QString m_filePath;
    QJsonObject m_values;
};

} // namespace qm
