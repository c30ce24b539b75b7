#include "backend/shared_functions.h"

#include "backend/backend_args.h"
#include "backend/record_functions.h"
#include "common/filing_ledger.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qm::services {
namespace {

using namespace record_functions;

const QString kCorrections = QStringLiteral("corrections");
const QString kFilings = QStringLiteral("filings");
const QString kFilingAlerts = QStringLiteral("filingAlerts");

const ArgSchema& submitSchema()
{
    static const ArgSchema schema = {
        required("clientId", ArgType::text),    required("airportId", ArgType::text), required("fboName", ArgType::text),
        required("fuelType", ArgType::text),    required("serviceType", ArgType::text), required("kind", ArgType::text),
        optional("price", ArgType::number),     optional("previousPrice", ArgType::number),
    };
    return schema;
}

// A report sent again under its client id is the same report; reports are accepted at once.
QJsonValue submitCorrection(BackendCall& call)
{
    validateArgs(call.args, submitSchema());
    const QString clientId = textArg(call.args, "clientId");
    if (const std::optional<StoredRecord> existing = call.store.byClientId(call.userId, kCorrections, clientId)) {
        return existing->id;
    }
    QJsonObject fields = schemaFields(call.args, submitSchema(), {"clientId"});
    fields.insert(QStringLiteral("airportId"), fields.value(QStringLiteral("airportId")).toString().trimmed().toUpper());
    fields.insert(QStringLiteral("status"), QStringLiteral("accepted"));
    return call.store.insert(call.userId, kCorrections, clientId, fields, call.nowMs);
}

// What every pilot sees of a report: the price, never who sent it.
QJsonObject publicCorrection(const StoredRecord& record)
{
    QJsonObject item;
    item.insert(QStringLiteral("id"), record.id);
    for (const char* key : {"airportId", "fboName", "fuelType", "serviceType", "kind", "status"}) {
        item.insert(QLatin1StringView(key), record.fields.value(QLatin1StringView(key)));
    }
    const QJsonValue price = record.fields.value(QStringLiteral("price"));
    item.insert(QStringLiteral("price"), price.isDouble() ? price : QJsonValue(QJsonValue::Null));
    item.insert(QStringLiteral("createdAt"), record.createdAt);
    return item;
}

QJsonArray publicCorrections(const std::vector<StoredRecord>& records, const QString& airportId = {})
{
    QJsonArray list;
    for (const StoredRecord& record : records) {
        if (airportId.isEmpty() || record.fields.value(QStringLiteral("airportId")).toString() == airportId) {
            list.append(publicCorrection(record));
        }
    }
    return list;
}

QJsonValue listSince(BackendCall& call)
{
    validateArgs(call.args, {required("sinceMs", ArgType::number)});
    const double since = call.args.value(QStringLiteral("sinceMs")).toDouble();
    const qint64 watermark = since < 0 ? -1 : static_cast<qint64>(std::min(since, 9.0e15));
    return publicCorrections(call.store.listSharedCreatedAfter(kCorrections, watermark));
}

QJsonValue listForAirport(BackendCall& call)
{
    validateArgs(call.args, {required("airportId", ArgType::text)});
    const QString airportId = textArg(call.args, "airportId").trimmed().toUpper();
    if (airportId.isEmpty()) {
        return QJsonArray();
    }
    return publicCorrections(call.store.listSharedCreatedAfter(kCorrections, std::numeric_limits<qint64>::min()), airportId);
}

QJsonValue listFilings(BackendCall& call)
{
    validateArgs(call.args, {optional("limit", ArgType::number)});
    const double limit = call.args.value(QStringLiteral("limit")).toDouble(25);
    if (call.filings) {
        return call.filings->filingsOf(call.userId, QDateTime::fromMSecsSinceEpoch(call.nowMs, Qt::UTC), std::isfinite(limit) ? static_cast<int>(std::clamp(limit, 0.0, 1000.0)) : 25);
    }
    std::vector<StoredRecord> filings = call.store.list(call.userId, kFilings);
    QJsonArray newestFirst;
    for (auto it = filings.rbegin(); it != filings.rend() && newestFirst.size() < limit; ++it) {
        newestFirst.append(RecordStore::document(*it));
    }
    return newestFirst;
}

QJsonValue latestAlertStamp(BackendCall& call)
{
    validateArgs(call.args, {});
    if (call.filings) {
        const std::optional<qint64> stamp = call.filings->latestAlertStampMs(call.userId, QDateTime::fromMSecsSinceEpoch(call.nowMs, Qt::UTC));
        return stamp ? QJsonValue(static_cast<double>(*stamp)) : QJsonValue(QJsonValue::Null);
    }
    const std::optional<StoredRecord> alerts = call.store.single(call.userId, kFilingAlerts);
    const QJsonValue stamp = alerts ? alerts->fields.value(QStringLiteral("stamp")) : QJsonValue();
    return stamp.isDouble() ? stamp : QJsonValue(QJsonValue::Null);
}

// Everything the pilot has stored, in the call's one transaction.
QJsonValue purgeAccount(BackendCall& call)
{
    validateArgs(call.args, {});
    return QJsonObject{{QStringLiteral("deleted"), call.store.removeAllOf(call.userId)}};
}

} // namespace

void SharedFunctions::registerInto(BackendRegistry& registry)
{
    registry.addMutation(QStringLiteral("corrections:submit"), submitCorrection);
    registry.addQuery(QStringLiteral("corrections:listSince"), listSince);
    registry.addQuery(QStringLiteral("corrections:listForAirport"), listForAirport);
    registry.addQuery(QStringLiteral("filings:listForUser"), listFilings);
    registry.addQuery(QStringLiteral("filingAlerts:latestAlertStamp"), latestAlertStamp);
    registry.addMutation(QStringLiteral("account:purge"), purgeAccount);
}

} // namespace qm::services
