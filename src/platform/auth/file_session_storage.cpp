#include "platform/auth/file_session_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace qm {

QString FileSessionStorage::filePathIn(const QString& dataDirectory)
{
    return QDir(dataDirectory).filePath(QStringLiteral("clerk_session.json"));
}

FileSessionStorage::FileSessionStorage(QString filePath) : m_filePath(std::move(filePath)) {}

void FileSessionStorage::initialize()
{
    m_values = {};
    QFile file(m_filePath);
    if (!file.exists()) {
        return; // an ordinary first start
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw SessionStorageException(QStringLiteral("cannot read %1: %2").arg(m_filePath, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) {
        return; // truncated at a sign-out whose deletion failed
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        throw SessionStorageException(QStringLiteral("unreadable session file %1").arg(m_filePath));
    }
    m_values = doc.object();
}

std::optional<QString> FileSessionStorage::read(const QString& key)
{
    const QJsonValue value = m_values.value(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

void FileSessionStorage::write(const QString& key, const QString& value)
{
    m_values.insert(key, value);
    save();
}

void FileSessionStorage::remove(const QString& key)
{
    const bool present = m_values.contains(key);
    m_values.remove(key);
    if (m_values.isEmpty()) {
        wipe();
        return;
    }
    if (!present) {
        return;
    }
    try {
        save();
    } catch (const SessionStorageException&) {
        // The old file still holds the removed value: it must not outlive this call.
        wipe();
        throw;
    }
}

void FileSessionStorage::save()
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QString error;
    if (!saveFile(m_filePath, QJsonDocument(m_values).toJson(QJsonDocument::Compact), &error)) {
        throw SessionStorageException(QStringLiteral("cannot write %1: %2").arg(m_filePath, error));
    }
}

void FileSessionStorage::wipe()
{
    if (!QFile::exists(m_filePath) || deleteFile(m_filePath)) {
        return;
    }
    QFile file(m_filePath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.close();
        return;
    }
    throw SessionStorageException(QStringLiteral("cannot delete or empty %1: %2").arg(m_filePath, file.errorString()));
}

bool FileSessionStorage::deleteFile(const QString& path) { return QFile::remove(path); }

bool FileSessionStorage::saveFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // The file holds the device's sign-in credential: owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace qm
