#include "data/sync/local_change_writer.h"

#include "core/log/app_logger.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"

#include <stdexcept>

namespace qm {
namespace {

QCoro::Task<void> announceTo(QPointer<SyncService> sync, bool refreshesStatus)
{
    if (sync && refreshesStatus) {
        co_await sync->updateStatus();
    }
    if (sync) {
        sync->syncNow();
    }
}

} // namespace

LocalChangeWriter::LocalChangeWriter(UserDataCache* cache, SyncService* sync, Options options)
    : m_cache(cache), m_sync(sync), m_options(std::move(options))
{
}

QString LocalChangeWriter::causeOf(const std::exception& error) const
{
    return m_options.causeText ? m_options.causeText(error) : QString::fromUtf8(error.what());
}

QCoro::Task<Result<>> LocalChangeWriter::write(LocalChange change, QString logPrefix, QString failurePrefix) const
{
    // Only copies after the first wait: the repository holding this writer may be gone by then.
    QPointer<UserDataCache> cache = m_cache;
    QPointer<SyncService> sync = m_sync;
    const Options options = m_options;
    bool failed = false;
    QString error;
    try {
        if (!cache) {
            throw std::runtime_error(options.cacheGoneText.toStdString());
        }
        co_await change(*cache);
        co_await announceTo(sync, options.refreshesSyncStatus);
    } catch (const std::exception& e) {
        failed = true;
        error = options.causeText ? options.causeText(e) : QString::fromUtf8(e.what());
    }
    if (failed) {
        AppLogger::debug(options.logSource, logPrefix + error);
        co_return CacheFailure(failurePrefix + error);
    }
    co_return Result<>::success();
}

std::vector<QJsonObject> LocalChangeWriter::objectsOfList(const QJsonArray& list, const char* notAnObject)
{
    std::vector<QJsonObject> objects;
    objects.reserve(static_cast<std::size_t>(list.size()));
    for (const QJsonValue& element : list) {
        if (!element.isObject()) {
            throw std::runtime_error(notAnObject);
        }
        objects.push_back(element.toObject());
    }
    return objects;
}

} // namespace qm
