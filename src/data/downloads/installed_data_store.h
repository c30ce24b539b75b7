#pragma once

#include "core/error/result.h"
#include "core/utils/async_mutex.h"
#include "domain/downloads/installed_data.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace qm {

class PreferencesStore;

class InstalledDataWriteException : public std::runtime_error {
public:
    explicit InstalledDataWriteException(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The installed-data record under the preference "installed_data", with the one lock that keeps
// its writers (saves, imports, activation, cleanup, delete-all) apart: each takes `lock()` and does
// its read-modify-write inside. One per process, shared by every repository over it.
class InstalledDataStore {
public:
    static const QString& key();

    explicit InstalledDataStore(PreferencesStore& preferences) : m_preferences(&preferences) {}

    AsyncMutex& mutex() { return m_mutex; }
    auto lock() { return m_mutex.lock(); }

    // The stored record; absent means the empty record; an unreadable one a CacheFailure.
    Result<InstalledData> read() const;
    // The stored record, or the empty record when it cannot be read.
    InstalledData readOrEmpty() const;
    // The stored text as it stands, to put back if a later step fails.
    std::optional<QString> rawText() const;
    // Writes the record; on failure puts the previous text back and throws
    // InstalledDataWriteException.
    void write(const InstalledData& data);
    // As write, but the file is written on a worker thread so the UI thread never waits for the
    // disk: the record reads back at once, and the task ends once the file holds it.
    QCoro::Task<void> writeOffThread(InstalledData data);
    // Puts a text taken with rawText() back (none removes the key).
    void restore(const std::optional<QString>& raw);
    // As restore, the file written on a worker thread.
    QCoro::Task<void> restoreOffThread(std::optional<QString> raw);

private:
    PreferencesStore* m_preferences;
    AsyncMutex m_mutex;
};

} // namespace qm
