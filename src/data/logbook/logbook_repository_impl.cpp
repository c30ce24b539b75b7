/*
 * Reads and changes the signed-in user's logbook through a local cache, so that an edit is stored
 * and queued for the server at once and never waits for the network. Creates, updates and deletes
 * pass a change to the shared writer, which runs it on the cache. Reads first pull the server's
 * list into the cache when the server can be reached, then answer from the cache. An import runs
 * in a worker on its own database connection, and constructing the repository starts a sweep that
 * queues pending rows no operation names. Coroutines copy the guarded pointers before suspending,
 * then test them again on resuming.
 */
#include "data/logbook/logbook_repository_impl.h"

#include "core/database/database.h"
#include "core/log/app_logger.h"
#include "core/utils/clock.h"
#include "core/utils/run_in_worker.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/logbook/logbook_import_store.h"
#include "data/sync/local_change_writer.h"
#include "data/sync/local_id.h"
#include "data/sync/logbook_store.h"
#include "data/sync/sync_operation.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "data/sync/user_data_database.h"
#include "domain/common/decimal_format.h"
#include "domain/common/enum_names.h"
#include "domain/logbook/flight_date.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace qm {
namespace {

const QString kLogbookRepoSource = QStringLiteral("LogbookRepository");

// One flag for the whole process, shared by all instances of the repository. It turns true only
// after a server list has been written to the cache, not when a refresh merely starts or fails.
std::atomic<bool> g_logbookRefreshedThisSession{false};

void logLogbookRepo(const QString& message) { AppLogger::debug(kLogbookRepoSource, message); }

// The cause in a pilot's words where the cache names its own class.
QString logbookErrorText(const std::exception& e)
{
    // The pointer form of dynamic_cast gives null for any other exception, which then falls
    // through to its own what() text. This works only while callers catch by reference, since a
    // copy as std::exception would lose the class.
    if (dynamic_cast<const NoSignedInUserError*>(&e)) {
        return QStringLiteral("nobody is signed in. Sign in again to see your logbook.");
    }
    return QString::fromUtf8(e.what());
}

// Leaves the key out when there is no value, instead of writing null or 0. A value of 0.0 is still
// written, so "not recorded" and "zero hours" stay apart.
void putOptionalHour(QJsonObject& object, const char* key, const std::optional<double>& value)
{
    if (value) {
        object.insert(QLatin1String(key), *value);
    }
}

// As with the hours, an absent text leaves no key, while a present but empty text is written as an
// empty string.
void putOptionalText(QJsonObject& object, const char* key, const std::optional<QString>& value)
{
    if (value) {
        object.insert(QLatin1String(key), *value);
    }
}

// Gives words that fit after "returned" or "a list holding" in the errors of refreshLogged. The
// switch has no default, so an Undefined value breaks out to "nothing".
QString jsonKindName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

// Ids named by queued operations of the logbook: single operations by their entity id, batches
// by the ids they list.
QSet<QString> queuedLogbookIds(const std::vector<SyncOperation>& single, const std::vector<SyncOperation>& batches)
{
    QSet<QString> ids;
    for (const SyncOperation& op : single) {
        ids.insert(op.entityId);
    }
    for (const SyncOperation& op : batches) {
        if (!op.dataJson) {
            continue;
        }
        // Malformed JSON, a missing "ids" or an "ids" that is no array each yield an empty list
        // here, so a bad batch adds nothing and does not throw. A batch of {"ids":["a","b"]} adds
        // a and b.
        const QJsonArray listed = QJsonDocument::fromJson(op.dataJson->toUtf8()).object().value(QStringLiteral("ids")).toArray();
        for (const QJsonValue& id : listed) {
            ids.insert(id.toString());
        }
    }
    return ids;
}

// The sync states that mean a row still has something to send. The boot sweep looks only at rows
// in one of these.
QStringList pendingLogbookStates() { return {QStringLiteral("pending"), QStringLiteral("pending_delete")}; }

// An entry's own values as an edit would give them.
LogbookEntryFields fieldsOfLogbookEntry(const LogbookEntry& e)
{
    // Lets the sweep build its update with the same updatePayload an edit uses. A field added to
    // LogbookEntryFields must be copied here as well, or a swept update would carry its default
    // value instead of the stored one.
    LogbookEntryFields f;
    f.date = e.date;
    f.aircraftId = e.aircraftId;
    f.aircraftTailNumber = e.aircraftTailNumber;
    f.aircraftType = e.aircraftType;
    f.departure = e.departure;
    f.destination = e.destination;
    f.route = e.route;
    f.totalTime = e.totalTime;
    f.picTime = e.picTime;
    f.sicTime = e.sicTime;
    f.dualReceivedTime = e.dualReceivedTime;
    f.soloTime = e.soloTime;
    f.crossCountryTime = e.crossCountryTime;
    f.nightTime = e.nightTime;
    f.actualInstrumentTime = e.actualInstrumentTime;
    f.simulatedInstrumentTime = e.simulatedInstrumentTime;
    f.landingsDay = e.landingsDay;
    f.landingsNight = e.landingsNight;
    f.landingsFullStop = e.landingsFullStop;
    f.landingsNightFullStop = e.landingsNightFullStop;
    f.instrumentApproaches = e.instrumentApproaches;
    f.holds = e.holds;
    f.flightRules = e.flightRules;
    f.isCrossCountry = e.isCrossCountry;
    f.remarks = e.remarks;
    f.trackJson = e.trackJson;
    return f;
}

// A free function with its own copies of the pointers, because nobody awaits it and the repository
// may be destroyed while it is suspended. The cache and sync service are guarded by QPointer, but
// the clock is a plain pointer and must outlive the sweep. Each return sets *done first, and so
// does the end of the function after a caught exception, so a watcher of the flag is not left
// waiting.
QCoro::Task<void> runLogbookBootSweep(QPointer<UserDataCache> cache, QPointer<SyncService> sync, Clock* clock,
                                      std::shared_ptr<bool> done)
{
    try {
        if (!cache || !cache->currentUser()) {
            *done = true;
            co_return;
        }
        const QStringList states = pendingLogbookStates();
        const std::vector<Row> rows = co_await cache->getLogbookRowsBySyncStates(states);
        // The cache can be deleted during any co_await, so it is tested after each one before it
        // is used again. With no pending rows the two queue reads below are skipped.
        if (rows.empty() || !cache) {
            *done = true;
            co_return;
        }
        const std::vector<SyncOperation> single = co_await cache->getPendingOperationsForType(sync_entity::logbook);
        if (!cache) {
            *done = true;
            co_return;
        }
        const std::vector<SyncOperation> batches = co_await cache->getPendingOperationsForType(sync_entity::logbookBatch);
        if (!cache) {
            *done = true;
            co_return;
        }
        const QSet<QString> queued = queuedLogbookIds(single, batches);
        int count = 0;
        for (const Row& row : rows) {
            const QString id = row.text(QStringLiteral("id"));
            const std::optional<QString> clientId = row.optText(QStringLiteral("client_id"));
            const std::optional<QString> serverId = row.optText(QStringLiteral("convex_id"));
            // An operation may name the row by its current id, its client id or its server id. For
            // example, a row with id "s1" and client_id "c1" counts as queued when the queue holds
            // only "c1". Testing id alone would queue that row a second time.
            if (queued.contains(id) || (clientId && queued.contains(*clientId)) || (serverId && queued.contains(*serverId))) {
                continue;
            }
            // A deletion needs no payload, as the id says it all. A row in the other state has its
            // operation rebuilt from its stored JSON.
            if (row.optText(QStringLiteral("sync_state")) == QStringLiteral("pending_delete")) {
                co_await cache->queueSync(sync_entity::logbook, id, sync_op::remove);
            } else {
                const QJsonObject json = QJsonDocument::fromJson(row.text(QStringLiteral("data_json")).toUtf8()).object();
                const LogbookEntry entry = LogbookEntry::fromJson(json, *clock);
                // A row with a server id is already known to the server and is sent as an update.
                // One without is sent as a create, whose payload carries the entry's id as
                // clientId.
                if (serverId) {
                    const QJsonObject payload = LogbookRepositoryImpl::updatePayload(fieldsOfLogbookEntry(entry));
                    co_await cache->queueSync(sync_entity::logbook, id, sync_op::update, payload);
                } else {
                    const QJsonObject payload = LogbookRepositoryImpl::createPayload(entry);
                    co_await cache->queueSync(sync_entity::logbook, id, sync_op::create, payload);
                }
            }
            // queueSync suspended, so the cache must be tested before the next row uses it.
            if (!cache) {
                *done = true;
                co_return;
            }
            ++count;
        }
        // Status and sync are touched only when something was queued, so an ordinary start with no
        // orphans causes no extra sync here.
        if (count > 0) {
            logLogbookRepo(QStringLiteral("Boot sweep re-queued %1 orphaned pending row(s)").arg(count));
            if (sync) {
                co_await sync->updateStatus();
            }
            // Tested a second time because the service may have gone while updateStatus was
            // suspended.
            if (sync) {
                sync->syncNow();
            }
        }
    } catch (const std::exception& e) {
        // A failure is only logged, since no caller is there to receive it. The next repository
        // constructed runs the sweep again.
        logLogbookRepo(QStringLiteral("Boot sweep failed: ") + logbookErrorText(e));
    }
    *done = true;
}

} // namespace

// Keeps pointers to services it does not own. The done flag is a shared_ptr because the sweep may
// still write to it after this object has been destroyed.
LogbookRepositoryImpl::LogbookRepositoryImpl(LogbookServices services, Clock& clock)
    : m_convex(&services.convex),
      m_cache(&services.cache),
      m_connectivity(&services.connectivity),
      m_sync(&services.sync),
      m_clock(&clock),
      m_sweepDone(std::make_shared<bool>(false)),
      m_writer(&services.cache, &services.sync,
               {.logSource = kLogbookRepoSource, .causeText = logbookErrorText, .refreshesSyncStatus = true})
{
    // Runs beside whatever the caller does next; nobody waits for it.
    QCoro::Task<void> sweep = runLogbookBootSweep(m_cache, m_sync, m_clock, m_sweepDone);
    // Dropping the handle does not cancel the sweep: a QCoro task starts when called, runs to its
    // first suspension, and then goes on by itself from the event loop.
    Q_UNUSED(sweep);
}

bool LogbookRepositoryImpl::refreshedThisSession() { return g_logbookRefreshedThisSession.load(); }

void LogbookRepositoryImpl::resetRefreshedThisSession() { g_logbookRefreshedThisSession = false; }

bool LogbookRepositoryImpl::isReachable() const
{
    // Both a connection and a signed-in session are required, as the list belongs to a user. The
    // pointer tests come first so that a destroyed service reads as unreachable. The answer holds
    // only for the moment, so a query after it can still fail.
    return m_connectivity && m_connectivity->isConnected() && m_convex && m_convex->hasAuthSession();
}

// Replaces the cached server list and turns any std::exception into a log line, so callers simply
// go on with the local view. The prefix is taken by value because the coroutine needs it after its
// first suspension.
QCoro::Task<void> LogbookRepositoryImpl::refreshLogged(QString logPrefix)
{
    // There is no null test of convex before its use. Both callers here check isReachable()
    // immediately before, with no suspension in between, and a new caller must do the same.
    QPointer<ConvexClientProvider> convex = m_convex;
    QPointer<UserDataCache> cache = m_cache;
    try {
        const QJsonValue answer = co_await convex->query(kListFunction);
        // toArray() on null or an error object would give an empty array, and caching that would
        // look just like a server with no flights. Anything but a real array is therefore refused
        // before the cache is touched.
        if (!answer.isArray()) {
            throw std::runtime_error((kListFunction + QStringLiteral(" returned ") + jsonKindName(answer)
                                      + QStringLiteral(" — refusing to overwrite the local logbook cache")).toStdString());
        }
        std::vector<QJsonObject> documents;
        // The whole list is checked and collected before any of it is cached, so one bad element
        // rejects the answer and leaves the cache as it was.
        for (const QJsonValue& element : answer.toArray()) {
            if (!element.isObject()) {
                throw std::runtime_error((kListFunction + QStringLiteral(" returned a list holding ") + jsonKindName(element)).toStdString());
            }
            documents.push_back(element.toObject());
        }
        if (!cache) {
            co_return;
        }
        co_await cache->cacheLogbookEntries(std::move(documents));
        // Set after the awaited write, so a throw from the query, the checks or the cache leaves
        // the flag unchanged, as does a cache that has gone.
        g_logbookRefreshedThisSession = true;
    } catch (const std::exception& e) {
        logLogbookRepo(logPrefix + logbookErrorText(e));
    }
}

QCoro::Task<Result<std::vector<LogbookEntry>>> LogbookRepositoryImpl::getEntries()
{
    QPointer<UserDataCache> cache = m_cache;
    // The refresh is awaited so that the read below already sees what the server sent. Its failure
    // is not a failure of getEntries, which returns an error only when the local read itself
    // fails.
    if (isReachable()) {
        co_await refreshLogged(QStringLiteral("Server refresh failed, using local view: "));
    }
    try {
        if (!cache) {
            throw std::runtime_error("the user-data cache is gone");
        }
        std::vector<LogbookEntry> entries = co_await cache->getMergedLogbookEntries();
        logLogbookRepo(QStringLiteral("Loaded %1 entries").arg(entries.size()));
        co_return entries;
    } catch (const std::exception& e) {
        logLogbookRepo(QStringLiteral("Error loading entries: ") + logbookErrorText(e));
        co_return CacheFailure(QStringLiteral("Failed to load logbook entries: ") + logbookErrorText(e));
    }
}

std::unique_ptr<LogbookEntriesSubscription> LogbookRepositoryImpl::subscribeToEntries()
{
    QPointer<UserDataCache> cache = m_cache;
    // The repository lives as long as its holder, which owns the subscription too; the refresh
    // reaches it through the copy of its pointer-holding members.
    LogbookRepositoryImpl* self = this;
    // The mark of the last list read: a poll finding it unchanged reads one row instead of all.
    auto lastMark = std::make_shared<std::optional<LogbookRevisionMark>>();
    // The mark sits behind a shared_ptr so that copies of this lambda share it. The captures live
    // in the lambda object, not in the coroutine's frame, so whoever holds the lambda must keep it
    // until a running read has finished.
    auto read = [cache, lastMark]() -> QCoro::Task<std::optional<std::vector<LogbookEntry>>> {
        if (!cache) {
            throw std::runtime_error("the user-data cache is gone");
        }
        QCoro::Task<std::optional<LogbookSnapshot>> reading = cache->getMergedLogbookEntriesIfChanged(*lastMark);
        std::optional<LogbookSnapshot> snapshot = co_await std::move(reading);
        // An empty optional means "unchanged since the last mark" and keeps that mark. An empty
        // logbook is different: it comes back as a present but empty list.
        if (!snapshot) {
            co_return std::optional<std::vector<LogbookEntry>>();
        }
        *lastMark = snapshot->mark;
        co_return std::optional<std::vector<LogbookEntry>>(std::move(snapshot->entries));
    };
    // Does nothing while the server is out of reach, so the subscription can keep polling local
    // data when offline.
    auto refresh = [self]() -> QCoro::Task<void> {
        if (self->isReachable()) {
            co_await self->refreshLogged(QStringLiteral("Subscription refresh error: "));
        }
    };
    return std::make_unique<LogbookEntriesSubscription>(read, refresh, *m_clock);
}

// Builds what the server needs to create an entry: for a new entry, an edit of one still under a
// local id, and the sweep's rows without a server id. Unlike updatePayload it includes clientId
// and flightPlanId. The date goes as epoch milliseconds, counts are written even when 0, and
// absent optionals are left out.
QJsonObject LogbookRepositoryImpl::createPayload(const LogbookEntry& e)
{
    QJsonObject p;
    p.insert(QStringLiteral("clientId"), e.id);
    p.insert(QStringLiteral("date"), FlightDate::toEpochMs(e.date));
    putOptionalText(p, "aircraftId", e.aircraftId);
    p.insert(QStringLiteral("aircraftTailNumber"), e.aircraftTailNumber);
    p.insert(QStringLiteral("aircraftType"), e.aircraftType);
    p.insert(QStringLiteral("departure"), e.departure);
    p.insert(QStringLiteral("destination"), e.destination);
    putOptionalText(p, "route", e.route);
    putOptionalText(p, "flightPlanId", e.flightPlanId);
    p.insert(QStringLiteral("totalTime"), e.totalTime);
    putOptionalHour(p, "picTime", e.picTime);
    putOptionalHour(p, "sicTime", e.sicTime);
    putOptionalHour(p, "dualReceivedTime", e.dualReceivedTime);
    putOptionalHour(p, "soloTime", e.soloTime);
    putOptionalHour(p, "crossCountryTime", e.crossCountryTime);
    putOptionalHour(p, "nightTime", e.nightTime);
    putOptionalHour(p, "actualInstrumentTime", e.actualInstrumentTime);
    putOptionalHour(p, "simulatedInstrumentTime", e.simulatedInstrumentTime);
    p.insert(QStringLiteral("landingsDay"), e.landingsDay);
    p.insert(QStringLiteral("landingsNight"), e.landingsNight);
    p.insert(QStringLiteral("landingsFullStop"), e.landingsFullStop);
    p.insert(QStringLiteral("landingsNightFullStop"), e.landingsNightFullStop);
    p.insert(QStringLiteral("instrumentApproaches"), e.instrumentApproaches);
    p.insert(QStringLiteral("holds"), e.holds);
    p.insert(QStringLiteral("flightRules"), storedText(e.flightRules));
    p.insert(QStringLiteral("isCrossCountry"), e.isCrossCountry);
    putOptionalText(p, "remarks", e.remarks);
    putOptionalText(p, "trackJson", e.trackJson);
    return p;
}

// Sends the required fields whether or not they changed, so it is not a difference against the
// stored entry. It holds no id, as the queued operation names the entry. A new editable field has
// to be added here and in createPayload.
QJsonObject LogbookRepositoryImpl::updatePayload(const LogbookEntryFields& f)
{
    QJsonObject p;
    p.insert(QStringLiteral("date"), FlightDate::toEpochMs(f.date));
    putOptionalText(p, "aircraftId", f.aircraftId);
    p.insert(QStringLiteral("aircraftTailNumber"), f.aircraftTailNumber);
    p.insert(QStringLiteral("aircraftType"), f.aircraftType);
    p.insert(QStringLiteral("departure"), f.departure);
    p.insert(QStringLiteral("destination"), f.destination);
    putOptionalText(p, "route", f.route);
    p.insert(QStringLiteral("totalTime"), f.totalTime);
    putOptionalHour(p, "picTime", f.picTime);
    putOptionalHour(p, "sicTime", f.sicTime);
    putOptionalHour(p, "dualReceivedTime", f.dualReceivedTime);
    putOptionalHour(p, "soloTime", f.soloTime);
    putOptionalHour(p, "crossCountryTime", f.crossCountryTime);
    putOptionalHour(p, "nightTime", f.nightTime);
    putOptionalHour(p, "actualInstrumentTime", f.actualInstrumentTime);
    putOptionalHour(p, "simulatedInstrumentTime", f.simulatedInstrumentTime);
    p.insert(QStringLiteral("landingsDay"), f.landingsDay);
    p.insert(QStringLiteral("landingsNight"), f.landingsNight);
    p.insert(QStringLiteral("landingsFullStop"), f.landingsFullStop);
    p.insert(QStringLiteral("landingsNightFullStop"), f.landingsNightFullStop);
    p.insert(QStringLiteral("instrumentApproaches"), f.instrumentApproaches);
    p.insert(QStringLiteral("holds"), f.holds);
    p.insert(QStringLiteral("flightRules"), storedText(f.flightRules));
    p.insert(QStringLiteral("isCrossCountry"), f.isCrossCountry);
    putOptionalText(p, "remarks", f.remarks);
    putOptionalText(p, "trackJson", f.trackJson);
    return p;
}

QCoro::Task<Result<QString>> LogbookRepositoryImpl::createEntry(LogbookEntryFields f)
{
    LogbookEntry entry;
    // The id is made on the device, so the entry can be shown and edited before the server has
    // seen it. It serves as row id, as the operation's entity id and as clientId in the payload.
    entry.id = newLocalId();
    entry.date = f.date;
    entry.aircraftId = f.aircraftId;
    entry.aircraftTailNumber = f.aircraftTailNumber;
    entry.aircraftType = f.aircraftType;
    entry.departure = f.departure;
    entry.destination = f.destination;
    entry.route = f.route;
    entry.totalTime = f.totalTime;
    entry.picTime = f.picTime;
    entry.sicTime = f.sicTime;
    entry.dualReceivedTime = f.dualReceivedTime;
    entry.soloTime = f.soloTime;
    entry.crossCountryTime = f.crossCountryTime;
    entry.nightTime = f.nightTime;
    entry.actualInstrumentTime = f.actualInstrumentTime;
    entry.simulatedInstrumentTime = f.simulatedInstrumentTime;
    entry.landingsDay = f.landingsDay;
    entry.landingsNight = f.landingsNight;
    entry.landingsFullStop = f.landingsFullStop;
    entry.landingsNightFullStop = f.landingsNightFullStop;
    entry.instrumentApproaches = f.instrumentApproaches;
    entry.holds = f.holds;
    entry.flightRules = f.flightRules;
    entry.isCrossCountry = f.isCrossCountry;
    entry.remarks = f.remarks;
    entry.trackJson = f.trackJson;
    entry.createdAt = m_clock->now();
    // Copied rather than read from the clock again, so a new entry has exactly equal times.
    entry.updatedAt = entry.createdAt;
    // Captures the entry by value because the writer runs the change inside its own coroutine. The
    // row and its create operation go to the cache in one call, so neither is requested without
    // the other.
    const LocalChange change = [entry](UserDataCache& cache) {
        return cache.saveLogbookEntryWithQueuedOp(createPayload(entry), entry.id, entry, sync_op::create);
    };
    // Named tasks, not temporaries inside the co_await: GCC 12 may destroy such temporaries twice.
    QCoro::Task<Result<>> saving = m_writer.write(change, QStringLiteral("Error creating entry: "),
                                                  QStringLiteral("Failed to create logbook entry: "));
    const Result<> saved = co_await std::move(saving);
    // The id is handed out only once the save has succeeded; a caller never gets an id for an
    // entry that was not stored.
    if (saved.isFailure()) {
        co_return saved.failure();
    }
    logLogbookRepo(QStringLiteral("Created entry locally ") + entry.id);
    co_return entry.id;
}

QCoro::Task<Result<>> LogbookRepositoryImpl::updateEntry(QString id, LogbookEntryFields f)
{
    // Everything needed from the object is copied before the first co_await, so nothing after it
    // reads this, even if the repository has been destroyed meanwhile.
    QPointer<UserDataCache> cache = m_cache;
    const LocalChangeWriter writer = m_writer;
    Clock* clock = m_clock;
    std::optional<LogbookEntry> stored;
    try {
        if (!cache) {
            throw std::runtime_error("the user-data cache is gone");
        }
        stored = co_await cache->getCachedLogbookEntryById(id);
    } catch (const std::exception& e) {
        logLogbookRepo(QStringLiteral("Error updating entry: ") + logbookErrorText(e));
        co_return CacheFailure(QStringLiteral("Failed to update logbook entry: ") + logbookErrorText(e));
    }
    // An unknown id is an error, not a create: nothing is stored or queued.
    if (!stored) {
        co_return CacheFailure(QStringLiteral("Logbook entry ") + id + QStringLiteral(" not found locally"));
    }
    // Only editable fields and updatedAt are set. The id, flightPlanId and createdAt are not part
    // of the changes, so they are left to the stored entry that copyWith starts from.
    LogbookEntry::Changes changes;
    changes.date = f.date;
    changes.aircraftId = f.aircraftId;
    changes.aircraftTailNumber = f.aircraftTailNumber;
    changes.aircraftType = f.aircraftType;
    changes.departure = f.departure;
    changes.destination = f.destination;
    changes.route = f.route;
    changes.totalTime = f.totalTime;
    changes.picTime = f.picTime;
    changes.sicTime = f.sicTime;
    changes.dualReceivedTime = f.dualReceivedTime;
    changes.soloTime = f.soloTime;
    changes.crossCountryTime = f.crossCountryTime;
    changes.nightTime = f.nightTime;
    changes.actualInstrumentTime = f.actualInstrumentTime;
    changes.simulatedInstrumentTime = f.simulatedInstrumentTime;
    changes.landingsDay = f.landingsDay;
    changes.landingsNight = f.landingsNight;
    changes.landingsFullStop = f.landingsFullStop;
    changes.landingsNightFullStop = f.landingsNightFullStop;
    changes.instrumentApproaches = f.instrumentApproaches;
    changes.holds = f.holds;
    changes.flightRules = f.flightRules;
    changes.isCrossCountry = f.isCrossCountry;
    changes.remarks = f.remarks;
    changes.trackJson = f.trackJson;
    changes.updatedAt = clock->now();
    const LogbookEntry merged = stored->copyWith(changes);
    // The stored entry's id: an editor opened under the local id saves onto the synced row.
    const QString storedId = stored->id;
    // While the stored id is still local, the edit is queued as a create with the full payload.
    // That payload is built from merged, because f has neither the id nor flightPlanId. Once the
    // row has a server id, only the edited fields go out, as an update. In both cases the cache
    // row receives merged.
    const LocalChange change = [merged, storedId, f](UserDataCache& userData) {
        return isLocalId(storedId) ? userData.saveLogbookEntryWithQueuedOp(createPayload(merged), storedId, merged, sync_op::create)
                                   : userData.saveLogbookEntryWithQueuedOp(updatePayload(f), storedId, merged, sync_op::update);
    };
    QCoro::Task<Result<>> saving = writer.write(change, QStringLiteral("Error updating entry: "),
                                                QStringLiteral("Failed to update logbook entry: "));
    const Result<> saved = co_await std::move(saving);
    if (saved.isSuccess()) {
        logLogbookRepo(QStringLiteral("Updated entry ") + storedId + QStringLiteral(" locally"));
    }
    co_return saved;
}

QCoro::Task<Result<>> LogbookRepositoryImpl::deleteEntry(QString id)
{
    // The id is captured by value, as the writer may run the change after a suspension. There is
    // no lookup first, unlike updateEntry: what an unknown id means is left to the cache.
    const LocalChange change = [id](UserDataCache& cache) { return cache.deleteLogbookEntryLocal(id); };
    QCoro::Task<Result<>> deleting = m_writer.write(change, QStringLiteral("Error deleting entry: "),
                                                    QStringLiteral("Failed to delete logbook entry: "));
    const Result<> deleted = co_await std::move(deleting);
    if (deleted.isSuccess()) {
        logLogbookRepo(QStringLiteral("Deleted entry ") + id + QStringLiteral(" locally"));
    }
    co_return deleted;
}

QCoro::Task<Result<LogbookImportOutcome>> LogbookRepositoryImpl::importFlights(std::vector<ImportedFlight> flights)
{
    QPointer<UserDataCache> cache = m_cache;
    QPointer<SyncService> sync = m_sync;
    try {
        if (!cache || !cache->currentUser()) {
            throw std::runtime_error("nobody is signed in");
        }
        // Opens (or upgrades) the file here first, so that the worker finds the schema in place.
        co_await cache->database();
        const QString path = cache->databasePath();
        const QString owner = *cache->currentUser();
        // Read once, so all flights of one import share the same time.
        const qint64 nowMs = m_clock->nowMs();
        // Named, and the task too, not temporaries inside the co_await (which the compiler may
        // destroy twice).
        auto work = [path, owner, nowMs, flights] {
            std::unique_ptr<Database> db = Database::open(path);
            return LogbookImportStore::store(*db, owner, nowMs, flights);
        };
        QCoro::Task<LogbookImportOutcome> importing = runInWorker(std::move(work));
        const LogbookImportOutcome outcome = co_await std::move(importing);
        // The worker wrote past the cache object, so the cache has to be told that the queue
        // changed before a sync is started. If a file of 3 flights holds only stored ones,
        // imported is 0 and neither call is made; the outcome still counts as a success.
        if (outcome.imported > 0) {
            if (cache) {
                cache->notifyQueueChanged();
            }
            if (sync) {
                sync->syncNow();
            }
        }
        co_return outcome;
    } catch (const std::exception& e) {
        logLogbookRepo(QStringLiteral("import error: ") + logbookErrorText(e));
        co_return CacheFailure(QStringLiteral("Import failed: ") + logbookErrorText(e));
    }
}

// Fetches one entry's track straight from the server and does not store it. A missing provider, a
// failed query and an answer without a track all give nullopt, so the caller cannot tell them
// apart; only the exception is logged.
QCoro::Task<std::optional<QString>> LogbookRepositoryImpl::getTrack(QString id)
{
    QPointer<ConvexClientProvider> convex = m_convex;
    try {
        if (!convex) {
            co_return std::nullopt;
        }
        QJsonObject args;
        args.insert(QStringLiteral("id"), id);
        const QJsonValue answer = co_await convex->query(kTrackFunction, args);
        // toObject() on a non-object gives an empty object, so this lookup does no harm before the
        // type is tested below. An empty string still counts as a track and is returned.
        const QJsonValue track = answer.toObject().value(QStringLiteral("trackJson"));
        if (answer.isObject() && track.isString()) {
            co_return track.toString();
        }
        co_return std::nullopt;
    } catch (const std::exception& e) {
        logLogbookRepo(QStringLiteral("getTrack error: ") + logbookErrorText(e));
        co_return std::nullopt;
    }
}

} // namespace qm
