#include "data/sync/fuel_correction_sync_handler.h"

#include "core/log/app_logger.h"
#include "data/sync/sync_protocol_exception.h"
#include "data/sync/user_data_cache.h"

#include <exception>

namespace qm {

QCoro::Task<void> FuelCorrectionSyncHandler::process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const
{
    if (op.operation != sync_op::create) {
        AppLogger::debug(logSource(), QStringLiteral("fuel corrections only support create"));
        co_return;
    }
    std::optional<QString> failure;
    try {
        const QString function = QStringLiteral("corrections:submit");
        const QJsonValue answer = co_await context.call(function, data);
        const QString text = answerText(answer);
        if (text.isEmpty()) {
            throw SyncProtocolException(QStringLiteral("corrections:submit returned no id (got: %1)").arg(text));
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!context.alive()) {
        co_return;
    }
    if (!failure) {
        co_await context.cache->markFuelCorrectionSubmitted(op.entityId);
        co_return;
    }
    const int attempt = op.retryCount + 1;
    if (attempt < kMaxAttempts) {
        throw SyncProtocolException(*failure);
    }
    AppLogger::debug(logSource(), QStringLiteral("fuel correction %1 rejected after %2 attempts: %3").arg(op.entityId).arg(attempt).arg(*failure));
    co_await context.cache->markFuelCorrectionRejected(op.entityId);
}

} // namespace qm
