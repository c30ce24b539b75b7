#include "data/downloads/installed_data_store.h"

#include "core/preferences/preferences_store.h"

namespace qm {

const QString& InstalledDataStore::key()
{
    static const QString k = QStringLiteral("installed_data");
    return k;
}

Result<InstalledData> InstalledDataStore::read() const
{
    const std::optional<QString> text = m_preferences->getString(key());
    if (!text) {
        return InstalledData{};
    }
    try {
        return InstalledData::fromJsonText(*text);
    } catch (const std::exception& e) {
        return CacheFailure(QString::fromUtf8(e.what()));
    }
}

InstalledData InstalledDataStore::readOrEmpty() const { return read().valueOr(InstalledData{}); }

std::optional<QString> InstalledDataStore::rawText() const { return m_preferences->getString(key()); }

void InstalledDataStore::write(const InstalledData& data)
{
    const std::optional<QString> previous = rawText();
    if (!m_preferences->setString(key(), data.toJsonText())) {
        // The store keeps a value it could not save; the record must not claim what is not kept.
        restore(previous);
        throw InstalledDataWriteException(QStringLiteral("Could not save installed data"));
    }
}

QCoro::Task<void> InstalledDataStore::writeOffThread(InstalledData data)
{
    const std::optional<QString> previous = rawText();
    auto saving = m_preferences->setStringOffThread(key(), data.toJsonText());
    if (!co_await std::move(saving)) {
        // The store keeps a value it could not save; the record must not claim what is not kept.
        auto restoring = restoreOffThread(previous);
        co_await std::move(restoring);
        throw InstalledDataWriteException(QStringLiteral("Could not save installed data"));
    }
}

QCoro::Task<void> InstalledDataStore::restoreOffThread(std::optional<QString> raw)
{
    if (raw) {
        auto saving = m_preferences->setStringOffThread(key(), *raw);
        co_await std::move(saving);
    } else {
        auto removing = m_preferences->removeOffThread(key());
        co_await std::move(removing);
    }
}

void InstalledDataStore::restore(const std::optional<QString>& raw)
{
    if (raw) {
        m_preferences->setString(key(), *raw);
    } else {
        m_preferences->remove(key());
    }
}

} // namespace qm
