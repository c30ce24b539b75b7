#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

// The device-local key-value store: strings, string lists, booleans, integers and doubles under
// lower-case keys. One JSON file; every write is saved at once, atomically, so it survives a crash
// or restart. A missing key, or one holding another kind, reads as none.
class PreferencesStore : public QObject {
    Q_OBJECT
public:
    // The application's store is "preferences.json" in the application data directory.
    explicit PreferencesStore(QString filePath, QObject* parent = nullptr);

    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;

    // Each returns false when the file could not be written (the value is kept in memory).
    bool setString(const QString& key, const QString& value);
    bool setStringList(const QString& key, const QStringList& value);
    bool setBool(const QString& key, bool value);
    bool setInt(const QString& key, qint64 value);
    bool setDouble(const QString& key, double value);
    bool remove(const QString& key);
    bool clear();

    bool containsKey(const QString& key) const;
    QStringList keys() const;
    const QString& filePath() const { return m_filePath; }

Q_SIGNALS:
    void changed(const QString& key);

private:
    bool put(const QString& key, const QString& type, const QJsonValue& value);
    std::optional<QJsonValue> typed(const QString& key, const QString& type) const;
    bool save();
    void load();

    QString m_filePath;
    QJsonObject m_values; // key -> {"t": type, "v": value}
};

} // namespace qm
