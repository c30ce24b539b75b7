/*
 * Gives the sync handlers their shared helpers for reading backend answers, decoding stored
 * records and building call arguments.
 */
#include "data/sync/sync_handler.h"

#include "core/database/database.h"
#include "domain/common/lenient_json.h"

#include <QJsonDocument>

namespace qm {

const QString& SyncHandler::logSource()
{
    // Static because the method returns a reference, which must outlive the call.
    static const QString source = QStringLiteral("SyncService");
    return source;
}

QString SyncHandler::answerText(const QJsonValue& answer) { return lenient_json::asText(answer).value_or(QString()); }

QString SyncHandler::answerId(const QJsonValue& answer)
{
    // Booleans, arrays and objects fall through to an empty text, which callers treat as a missing
    // id.
    if (answer.isString() || answer.isDouble()) {
        return answerText(answer);
    }
    return {};
}

QJsonObject SyncHandler::storedRecord(const Row& row)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(row.text(QStringLiteral("data_json")).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw JsonFormatError(QStringLiteral("the stored record %1 is not a JSON object").arg(row.text(QStringLiteral("id"))));
    }
    return document.object();
}

QJsonObject SyncHandler::updateArgs(const QString& entityId, const QJsonObject& data)
{
    QJsonObject args{{QStringLiteral("id"), entityId}};
    for (auto it = data.begin(); it != data.end(); ++it) {
        // Inserting an existing key replaces its value: entity id "a1" with data {"id": "b2"}
        // sends "b2".
        args.insert(it.key(), it.value());
    }
    return args;
}

QString SyncHandler::textOr(const QJsonObject& data, const QString& key, const QString& fallback)
{
    // The fallback covers a missing key as well as a value that has no text form.
    return lenient_json::asText(data.value(key)).value_or(fallback);
}

} // namespace qm
