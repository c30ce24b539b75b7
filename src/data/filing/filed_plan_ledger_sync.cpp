/*
 * Adds to the device's store the plans that the backend's filing ledger lists and the store does
 * not hold yet. hydrate asks for up to kLimit rows, has planFromLedgerRow turn each into a plan,
 * and saves those that are neither known nor already due to be forgotten. What the device holds
 * wins: a row with a stored identifier never overwrites that plan. A failed query or save is
 * logged and ends the run with the number of plans saved so far.
 */
#include "data/filing/filed_plan_ledger_sync.h"

#include "core/log/app_logger.h"
#include "data/backend/convex_client_provider.h"
#include "data/filing/filed_plan_store.h"
#include "domain/common/lenient_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>

namespace qm {
namespace {

const QString kLedgerLog = QStringLiteral("FiledPlanLedgerSync");

// Milliseconds since the epoch from a JSON number, within the dates a QDateTime can hold.
std::optional<QDateTime> ledgerTime(const QJsonValue& value)
{
    // Numbers only: a time sent as text gives none, and planFromLedgerRow then rejects the row.
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double ms = std::trunc(value.toDouble());
    // About ±270,000 years: beyond that no date is representable; the backend's own limit is ±8.64e15.
    if (!std::isfinite(ms) || std::fabs(ms) > 8.64e15) {
        return std::nullopt;
    }
    // The range check must come before this cast, because casting a double that does not fit is
    // undefined; 8.64e15 is well within the roughly 9.22e18 of a qint64.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC);
}

} // namespace

// Status, identifier and both times decide whether the row counts at all. The other fields are
// optional and read as empty text when absent, so a sparse row still gives a plan.
std::optional<FiledPlan> FiledPlanLedgerSync::planFromLedgerRow(const QJsonObject& row)
{
    FiledPlan plan;
    plan.flightIdentifier = lenient_json::asText(row.value(QStringLiteral("flightIdentifier"))).value_or(QString());
    const QString status = lenient_json::asText(row.value(QStringLiteral("status"))).value_or(QString());
    if (status == QLatin1String("filed")) {
        plan.status = FilingStatus::filed;
    } else if (status == QLatin1String("activated")) {
        // The one status whose ledger word differs from the enum's name.
        plan.status = FilingStatus::active;
    } else if (status == QLatin1String("closed")) {
        plan.status = FilingStatus::closed;
    } else if (status == QLatin1String("cancelled")) {
        plan.status = FilingStatus::cancelled;
    } else {
        return std::nullopt;
    }
    const std::optional<QDateTime> etd = ledgerTime(row.value(QStringLiteral("etdEpoch")));
    const std::optional<QDateTime> filedAt = ledgerTime(row.value(QStringLiteral("filedAt")));
    // Both times are required because the store ages plans by them: no last check is set here, so
    // droppable measures an ended plan from filedAt.
    if (plan.flightIdentifier.isEmpty() || !etd || !filedAt) {
        return std::nullopt;
    }
    plan.etdUtc = *etd;
    plan.filedAtUtc = *filedAt;
    const QJsonValue submitted = row.value(QStringLiteral("submittedFields"));
    // The submitted form is JSON inside a JSON string, hence the second parse. Text that does not
    // parse to an object leaves filedFields unset, and the plan is still kept.
    if (submitted.isString() && !submitted.toString().isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(submitted.toString().toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            QMap<QString, QString> fields;
            const QJsonObject object = document.object();
            for (auto it = object.begin(); it != object.end(); ++it) {
                fields.insert(it.key(), lenient_json::asText(it.value()).value_or(QString()));
            }
            plan.filedFields = fields;
        }
    }
    plan.versionStamp = lenient_json::asText(row.value(QStringLiteral("versionStamp"))).value_or(QString());
    plan.departure = lenient_json::asText(row.value(QStringLiteral("departure"))).value_or(QString());
    plan.destination = lenient_json::asText(row.value(QStringLiteral("destination"))).value_or(QString());
    // The route is taken from the submitted form, not from the row itself, so it is empty when
    // that form was missing or unreadable.
    plan.routeString = plan.filedFields ? plan.filedFields->value(QStringLiteral("route")) : QString();
    plan.rules = lenient_json::asText(row.value(QStringLiteral("flightRules"))).value_or(QString());
    return plan;
}

// store and convex are references used across the wait for the backend, so the caller must keep
// both alive until the task is done.
QCoro::Task<int> FiledPlanLedgerSync::hydrate(QDateTime now, FiledPlanStore& store, ConvexClientProvider& convex)
{
    if (!convex.hasAuthSession()) {
        co_return 0;
    }
    QJsonValue answer;
    try {
        QJsonObject args{{QStringLiteral("limit"), kLimit}};
        auto asking = convex.query(QStringLiteral("filings:listForUser"), args);
        answer = co_await std::move(asking);
        // A null or undefined answer counts as an empty ledger, as toArray below makes an empty
        // array of it. Any other non-list is thrown so that it shares the logging of a failed
        // query.
        if (!answer.isNull() && !answer.isUndefined() && !answer.isArray()) {
            throw std::runtime_error("the ledger is not a list");
        }
    } catch (const std::exception& error) {
        AppLogger::debug(kLedgerLog, QStringLiteral("ledger unreachable (") + QString::fromStdString(error.what()) +
                                         QLatin1Char(')'));
        co_return 0;
    }
    const QJsonArray rows = answer.toArray();
    if (rows.isEmpty()) {
        co_return 0;
    }
    // Read after the wait, so a plan saved while the query was running is already known here.
    QSet<QString> known;
    for (const FiledPlan& plan : store.loadAll()) {
        known.insert(plan.flightIdentifier);
    }
    int added = 0;
    const QDateTime nowUtc = now.toUTC();
    for (const QJsonValue& row : rows) {
        if (!row.isObject()) {
            continue;
        }
        std::optional<FiledPlan> plan = planFromLedgerRow(row.toObject());
        // Without the droppable test a plan would be stored only for the next activePlans to
        // forget it: a closed plan filed 7 hours ago is past the 6 hour limit and is skipped.
        if (!plan || known.contains(plan->flightIdentifier) || FiledPlanStore::droppable(*plan, nowUtc)) {
            continue;
        }
        try {
            store.save(*plan);
        } catch (const std::exception& error) {
            AppLogger::debug(kLedgerLog, QStringLiteral("could not store a restored plan (") +
                                             QString::fromStdString(error.what()) + QLatin1Char(')'));
            co_return added;
        }
        // Should the ledger list an identifier twice, only the first row that passes the checks is
        // stored.
        known.insert(plan->flightIdentifier);
        ++added;
    }
    co_return added;
}

} // namespace qm
