#pragma once

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qm {

// The device-local key-value store: strings, string lists, booleans, integers and doubles under
// lower-case keys. One JSON file; every write is saved at once, atomically, so it survives a crash
// or restart. A missing key, or one holding another kind, reads as none.
//
// Writing the file (a flush to disk and a rename) can take longer than a frame, so the
// `…OffThread` writers change the value at once and save on a worker thread. Every save, whichever
// thread runs it, writes the newest values, one save at a time, and a save older than one
// already on disk is skipped: the last write wins. The file is replaced whole (written beside it,
// flushed, renamed), so a crash leaves the old file or the new one, never a mix. The destructor
// waits for a save still on its way.
class PreferencesStore : public QObject {
    Q_OBJECT
public:
    // The application's store is "preferences.json" in the application data directory.
    explicit PreferencesStore(QString filePath, QObject* parent = nullptr);
    ~PreferencesStore() override;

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

    // As the setters above and remove, but the file is written on a worker thread: the value reads
    // back at once, and the task answers once the file holds it (or a later state), false when the
    // file could not be written (the value is kept in memory, as with the others). Writes that come
    // together cost one save: each save writes the newest values, and one that finds them on disk
    // already does nothing. For writes the UI makes while the pilot works (a camera pause, a layer
    // switch), which must not wait for the disk.
    QCoro::Task<bool> setStringOffThread(QString key, QString value);
    QCoro::Task<bool> setStringListOffThread(QString key, QStringList value);
    QCoro::Task<bool> setBoolOffThread(QString key, bool value);
    QCoro::Task<bool> setDoubleOffThread(QString key, double value);
    QCoro::Task<bool> setIntOffThread(QString key, qint64 value);
    QCoro::Task<bool> removeOffThread(QString key);

    bool containsKey(const QString& key) const;
    QStringList keys() const;
    const QString& filePath() const { return m_filePath; }

Q_SIGNALS:
    void changed(const QString& key);

private:
    struct Writer;

    bool put(const QString& key, const QString& type, const QJsonValue& value);
    QCoro::Task<bool> putOffThread(QString key, QString type, QJsonValue value);
    std::optional<QJsonValue> typed(const QString& key, const QString& type) const;
    // Hands the current values to the writer; answers their number in the order of changes.
    quint64 stage();
    bool save();
    QCoro::Task<bool> saveOffThread();
    void load();

    QString m_filePath;
    QJsonObject m_values; // key -> {"t": type, "v": value}
    // Shared with the worker threads that save, so a save still running outlives the store.
    std::shared_ptr<Writer> m_writer;
};

} // namespace qm
