#include "core/preferences/preferences_store.h"

#include "core/log/app_logger.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace qm {
namespace {
const QString kType = QStringLiteral("t");
const QString kValue = QStringLiteral("v");
const QString kString = QStringLiteral("string");
const QString kStringList = QStringLiteral("stringList");
const QString kBool = QStringLiteral("bool");
const QString kInt = QStringLiteral("int");
const QString kDouble = QStringLiteral("double");
} // namespace

PreferencesStore::PreferencesStore(QString filePath, QObject* parent) : QObject(parent), m_filePath(std::move(filePath))
{
    load();
}

void PreferencesStore::load()
{
    QFile file(m_filePath);
    if (!file.exists()) {
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        AppLogger::debug(QStringLiteral("PreferencesStore"), QStringLiteral("Cannot read ") + m_filePath + QStringLiteral(" ") + file.errorString());
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Keep the unreadable file aside rather than overwrite what a person may want to recover.
        AppLogger::debug(QStringLiteral("PreferencesStore"), QStringLiteral("Unreadable preferences file, starting empty: ") + error.errorString());
        file.close();
        QFile::remove(m_filePath + QStringLiteral(".bad"));
        QFile::rename(m_filePath, m_filePath + QStringLiteral(".bad"));
        return;
    }
    m_values = doc.object();
}

bool PreferencesStore::save()
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        AppLogger::debug(QStringLiteral("PreferencesStore"), QStringLiteral("Cannot write ") + m_filePath + QStringLiteral(" ") + file.errorString());
        return false;
    }
    file.write(QJsonDocument(m_values).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        AppLogger::debug(QStringLiteral("PreferencesStore"), QStringLiteral("Cannot save ") + m_filePath + QStringLiteral(" ") + file.errorString());
        return false;
    }
    return true;
}

bool PreferencesStore::put(const QString& key, const QString& type, const QJsonValue& value)
{
    m_values.insert(key, QJsonObject{{kType, type}, {kValue, value}});
    const bool ok = save();
    Q_EMIT changed(key);
    return ok;
}

std::optional<QJsonValue> PreferencesStore::typed(const QString& key, const QString& type) const
{
    const QJsonObject entry = m_values.value(key).toObject();
    if (entry.value(kType).toString() != type) {
        return std::nullopt;
    }
    return entry.value(kValue);
}

std::optional<QString> PreferencesStore::getString(const QString& key) const
{
    auto v = typed(key, kString);
    return v ? std::optional<QString>(v->toString()) : std::nullopt;
}

std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const
{
    auto v = typed(key, kStringList);
    if (!v) {
        return std::nullopt;
    }
    QStringList list;
    for (const auto& item : v->toArray()) {
        list.push_back(item.toString());
    }
    return list;
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const
{
    auto v = typed(key, kBool);
    return v ? std::optional<bool>(v->toBool()) : std::nullopt;
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) const
{
    // Stored as text: a JSON number would lose integers beyond 2^53.
    auto v = typed(key, kInt);
    if (!v) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = v->toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> PreferencesStore::getDouble(const QString& key) const
{
    auto v = typed(key, kDouble);
    return v ? std::optional<double>(v->toDouble()) : std::nullopt;
}

bool PreferencesStore::setString(const QString& key, const QString& value) { return put(key, kString, value); }
bool PreferencesStore::setStringList(const QString& key, const QStringList& value)
{
    return put(key, kStringList, QJsonArray::fromStringList(value));
}
bool PreferencesStore::setBool(const QString& key, bool value) { return put(key, kBool, value); }
bool PreferencesStore::setInt(const QString& key, qint64 value) { return put(key, kInt, QString::number(value)); }
bool PreferencesStore::setDouble(const QString& key, double value) { return put(key, kDouble, value); }

bool PreferencesStore::remove(const QString& key)
{
    if (!m_values.contains(key)) {
        return true;
    }
    m_values.remove(key);
    const bool ok = save();
    Q_EMIT changed(key);
    return ok;
}

bool PreferencesStore::clear()
{
    m_values = {};
    return save();
}

bool PreferencesStore::containsKey(const QString& key) const { return m_values.contains(key); }

QStringList PreferencesStore::keys() const { return m_values.keys(); }

} // namespace qm
