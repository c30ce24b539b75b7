#include "core/preferences/preferences_store.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <mutex>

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

// The values to save and the file they go to, reached from the UI thread and from the workers
// that save. Saves take `fileMutex` in turn; each writes the newest staged values.
struct PreferencesStore::Writer {
    QString path;

    std::mutex stagedMutex;
    quint64 stagedNumber = 0; // guarded by stagedMutex
    QJsonObject staged;       // guarded by stagedMutex

    std::mutex fileMutex;
    quint64 savedNumber = 0; // guarded by fileMutex: the newest values the file holds

    // Brings the file up to at least the values numbered `number`; true when it holds them (or
    // later ones).
    bool saveThrough(quint64 number)
    {
        const std::lock_guard fileLock(fileMutex);
        if (savedNumber >= number) {
            return true;
        }
        quint64 newest = 0;
        QJsonObject values;
        {
            const std::lock_guard stagedLock(stagedMutex);
            newest = stagedNumber;
            values = staged;
        }
        if (!write(values)) {
            return false;
        }
        savedNumber = newest;
        return true;
    }

    // Logs through AppLogger, which any thread may call.
    bool write(const QJsonObject& values) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            AppLogger::debug(QStringLiteral("PreferencesStore"), QStringLiteral("Cannot write ") + path + QStringLiteral(" ") + file.errorString());
            return false;
        }
        file.write(QJsonDocument(values).toJson(QJsonDocument::Compact));
        if (!file.commit()) {
            AppLogger::debug(QStringLiteral("PreferencesStore"), QStringLiteral("Cannot save ") + path + QStringLiteral(" ") + file.errorString());
            return false;
        }
        return true;
    }
};

PreferencesStore::PreferencesStore(QString filePath, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_writer(std::make_shared<Writer>())
{
    m_writer->path = m_filePath;
    load();
}

PreferencesStore::~PreferencesStore()
{
    // A save still on a worker finishes first; values it did not cover are written here.
    quint64 newest = 0;
    {
        const std::lock_guard stagedLock(m_writer->stagedMutex);
        newest = m_writer->stagedNumber;
    }
    m_writer->saveThrough(newest);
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

quint64 PreferencesStore::stage()
{
    const std::lock_guard stagedLock(m_writer->stagedMutex);
    // A shallow copy: the UI thread's next change detaches its own.
    m_writer->staged = m_values;
    return ++m_writer->stagedNumber;
}

bool PreferencesStore::save() { return m_writer->saveThrough(stage()); }

QCoro::Task<bool> PreferencesStore::saveOffThread()
{
    const quint64 number = stage();
    auto saving = runInWorker([writer = m_writer, number] { return writer->saveThrough(number); });
    const bool saved = co_await std::move(saving);
    co_return saved;
}

QCoro::Task<bool> PreferencesStore::putOffThread(QString key, QString type, QJsonValue value)
{
    m_values.insert(key, QJsonObject{{kType, type}, {kValue, value}});
    auto saving = saveOffThread();
    Q_EMIT changed(key);
    const bool saved = co_await std::move(saving);
    co_return saved;
}

QCoro::Task<bool> PreferencesStore::setStringOffThread(QString key, QString value)
{
    return putOffThread(std::move(key), kString, std::move(value));
}

QCoro::Task<bool> PreferencesStore::setStringListOffThread(QString key, QStringList value)
{
    return putOffThread(std::move(key), kStringList, QJsonArray::fromStringList(value));
}

QCoro::Task<bool> PreferencesStore::setBoolOffThread(QString key, bool value) { return putOffThread(std::move(key), kBool, value); }

QCoro::Task<bool> PreferencesStore::setDoubleOffThread(QString key, double value)
{
    return putOffThread(std::move(key), kDouble, value);
}

QCoro::Task<bool> PreferencesStore::setIntOffThread(QString key, qint64 value)
{
    return putOffThread(std::move(key), kInt, QString::number(value));
}

QCoro::Task<bool> PreferencesStore::removeOffThread(QString key)
{
    if (!m_values.contains(key)) {
        co_return true;
    }
    m_values.remove(key);
    auto saving = saveOffThread();
    Q_EMIT changed(key);
    const bool saved = co_await std::move(saving);
    co_return saved;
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
