#include "data/sync/logbook_batch_sync_handler.h"

#include "core/log/app_logger.h"
#include "data/sync/sync_protocol_exception.h"
#include "data/sync/user_data_cache.h"
#include "domain/common/lenient_json.h"

#include <QJsonArray>

namespace qm {

QJsonObject LogbookBatchSyncHandler::importObject(const QString& rowId, const QJsonObject& entry)
{
    QJsonObject object{{QStringLiteral("clientId"), rowId}, {QStringLiteral("date"), entry.value(QStringLiteral("date"))}};
    const auto copyIfSet = [&](const QString& key) {
        const QJsonValue value = entry.value(key);
        if (!value.isNull() && !value.isUndefined()) {
            object.insert(key, value);
        }
    };
    const auto copyOr = [&](const QString& key, const QJsonValue& fallback) {
        const QJsonValue value = entry.value(key);
        object.insert(key, value.isNull() || value.isUndefined() ? fallback : value);
    };
    const QString empty;
    copyIfSet(QStringLiteral("aircraftId"));
    for (const QString& key : {QStringLiteral("aircraftTailNumber"), QStringLiteral("aircraftType"), QStringLiteral("departure"),
                               QStringLiteral("destination")}) {
        copyOr(key, empty);
    }
    copyIfSet(QStringLiteral("route"));
    copyOr(QStringLiteral("totalTime"), 0);
    for (const QString& key : {QStringLiteral("picTime"), QStringLiteral("sicTime"), QStringLiteral("dualReceivedTime"),
                               QStringLiteral("soloTime"), QStringLiteral("crossCountryTime"), QStringLiteral("nightTime"),
                               QStringLiteral("actualInstrumentTime"), QStringLiteral("simulatedInstrumentTime")}) {
        copyIfSet(key);
    }
    for (const QString& key : {QStringLiteral("landingsDay"), QStringLiteral("landingsNight"), QStringLiteral("landingsFullStop")}) {
        copyOr(key, 0);
    }
    copyIfSet(QStringLiteral("landingsNightFullStop"));
    copyOr(QStringLiteral("instrumentApproaches"), 0);
    copyOr(QStringLiteral("holds"), 0);
    copyOr(QStringLiteral("flightRules"), QStringLiteral("vfr"));
    copyOr(QStringLiteral("isCrossCountry"), false);
    copyIfSet(QStringLiteral("remarks"));
    return object;
}

QCoro::Task<void> LogbookBatchSyncHandler::process(SyncOperation /*op*/, QJsonObject data, SyncHandlerContext context) const
{
    QStringList ids;
    for (const QJsonValue& id : data.value(QStringLiteral("ids")).toArray()) {
        if (const auto text = lenient_json::asText(id)) {
            ids.append(*text);
        }
    }
    const std::vector<Row> rows = co_await context.cache->getLogbookRowsByIds(ids);
    if (!context.alive()) {
        co_return;
    }
    QJsonArray entries;
    for (const Row& row : rows) {
        if (row.optText(QStringLiteral("sync_state")) == QStringLiteral("pending_delete")) {
            continue;
        }
        try {
            entries.append(importObject(row.text(QStringLiteral("id")), storedRecord(row)));
        } catch (const JsonFormatError& e) {
            // Stays pending with its row; the rest of the batch goes.
            AppLogger::debug(logSource(), QStringLiteral("Skipped an entry of an import batch: ") + QString::fromUtf8(e.what()));
        }
    }
    if (entries.isEmpty()) {
        co_return;
    }
    const QString function = QStringLiteral("logbook:importBatch");
    const QJsonObject args{{QStringLiteral("entries"), entries}};
    const QJsonValue answer = co_await context.call(function, args);
    if (answer.isNull() || answer.isUndefined()) {
        throw SyncProtocolException(QStringLiteral("logbook:importBatch returned null"));
    }
    std::vector<std::pair<QString, QString>> answered;
    for (const QJsonValue& result : answer.toObject().value(QStringLiteral("results")).toArray()) {
        const QJsonObject item = result.toObject();
        const QString clientId = lenient_json::asText(item.value(QStringLiteral("clientId"))).value_or(QString());
        const QString serverId = lenient_json::asText(item.value(QStringLiteral("id"))).value_or(QString());
        if (!clientId.isEmpty() && !serverId.isEmpty()) {
            answered.emplace_back(clientId, serverId);
        }
    }
    if (context.alive()) {
        co_await context.cache->markLogbookEntriesSynced(std::move(answered));
    }
}

} // namespace qm
