#pragma once

#include "core/error/result.h"

#include <qcoro/qcorotask.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <vector>

namespace qm {

class SyncService;
class UserDataCache;

// A write against the user-data cache that stores a row together with its queued operation: a
// plain lambda answering the cache's own coroutine, never a coroutine lambda with captures.
using LocalChange = std::function<QCoro::Task<void>(UserDataCache&)>;

// The part every offline-first repository does alike: a local change is written to the cache
// (the row and its queued operation in one transaction), a failure becomes the repository's own
// CacheFailure and log line, and after a success the sync service is asked for a pass. The
// texts stay the repository's: it names its log source, how a cause is worded, and for each
// change the log and failure prefixes.
class LocalChangeWriter {
public:
    struct Options {
        QString logSource = {};
        // The cause of a failed write; an empty function means the exception's own text.
        std::function<QString(const std::exception&)> causeText = {};
        // Why a write fails when the cache is no longer there.
        QString cacheGoneText = QStringLiteral("the user-data cache is gone");
        // Refreshes the sync service's status (its pending count) before asking for a pass.
        bool refreshesSyncStatus = false;
    };

    // No sync service (null) means the repository leaves queued operations to the next pass.
    LocalChangeWriter(UserDataCache* cache, SyncService* sync, Options options);

    // Runs the change; a throw is logged as "<logPrefix><cause>" and answered as
    // CacheFailure("<failurePrefix><cause>"), and nothing is announced then.
    QCoro::Task<Result<>> write(LocalChange change, QString logPrefix, QString failurePrefix) const;
    // The cause of a failure as this writer words it.
    QString causeOf(const std::exception& error) const;

    // The objects of a backend list, in order; throws std::runtime_error(notAnObject) at the first
    // element that is not an object, so that a damaged answer is never merged in part.
    static std::vector<QJsonObject> objectsOfList(const QJsonArray& list, const char* notAnObject);

private:
    QPointer<UserDataCache> m_cache;
    QPointer<SyncService> m_sync;
    Options m_options;
};

} // namespace qm
