#include "data/flight_detection/pending_flight_repository.h"

#include "core/log/app_logger.h"
#include "data/backend/convex_client_provider.h"
#include "data/backend/convex_subscription.h"
#include "data/sync/sync_operation.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qm {
namespace {

void logPendingRepository(const QString& message) { AppLogger::debug(QStringLiteral("PendingFlightRepository"), message); }

QString pendingErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

double pendingRequiredNumber(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
        throw std::runtime_error(std::string("pending flight: \"") + key + "\" is missing or not a number");
    }
    return value.toDouble();
}

QDateTime pendingEpochTime(const QJsonObject& object, const char* key)
{
    const double ms = pendingRequiredNumber(object, key);
    if (std::fabs(ms) > 8.64e15) {
        throw std::runtime_error(std::string("pending flight: \"") + key + "\" is out of range");
    }
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms)).toLocalTime();
}

std::optional<QString> pendingOptionalJsonText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        throw std::runtime_error(std::string("pending flight: \"") + key + "\" is not a text");
    }
    return value.toString();
}

} // namespace

PendingFlightsSubscription::PendingFlightsSubscription(std::unique_ptr<ConvexSubscription> subscription, QObject* parent)
    : QObject(parent), m_subscription(std::move(subscription))
{
    connect(m_subscription.get(), &ConvexSubscription::valueReceived, this, [this](const QJsonValue& value) {
        try {
            Q_EMIT flightsReceived(PendingFlightRepository::flightsFromValue(value));
        } catch (const std::exception& e) {
            Q_EMIT failed(QString::fromUtf8(e.what()));
        }
    });
}

PendingFlightsSubscription::~PendingFlightsSubscription() = default;

PendingFlightRepository::PendingFlightRepository(ConvexClientProvider& convex, UserDataCache& cache, SyncService& sync)
    : m_convex(convex), m_cache(cache), m_sync(sync)
{
}

PendingFlightWithTrack PendingFlightRepository::fromConvex(const QJsonObject& o)
{
    PendingFlight f;
    const QJsonValue clientId = o.value(QStringLiteral("clientId"));
    if (!clientId.isString()) {
        throw std::runtime_error("pending flight: \"clientId\" is missing");
    }
    f.id = clientId.toString();
    f.departureTime = pendingEpochTime(o, "departureTime");
    f.landingTime = pendingEpochTime(o, "landingTime");
    f.departureAirportId = pendingOptionalJsonText(o, "departureAirportId");
    f.departureAirportName = pendingOptionalJsonText(o, "departureAirportName");
    f.destinationAirportId = pendingOptionalJsonText(o, "destinationAirportId");
    f.destinationAirportName = pendingOptionalJsonText(o, "destinationAirportName");
    const double minutes = pendingRequiredNumber(o, "totalFlightTimeMinutes");
    if (std::fabs(minutes) > 1e12) {
        throw std::runtime_error("pending flight: \"totalFlightTimeMinutes\" is out of range");
    }
    f.totalFlightTimeMs = static_cast<qint64>(std::trunc(minutes)) * 60'000;
    f.flightPlanId = pendingOptionalJsonText(o, "flightPlanId");
    f.aircraftId = pendingOptionalJsonText(o, "aircraftId");
    f.source = PendingFlight::sourceFromName(o.value(QStringLiteral("source")).toString());
    f.status = PendingFlight::statusFromName(o.value(QStringLiteral("status")).toString());
    f.createdAt = pendingEpochTime(o, "createdAt");
    return {f, pendingOptionalJsonText(o, "trackJson")};
}

std::vector<PendingFlightWithTrack> PendingFlightRepository::flightsFromValue(const QJsonValue& value)
{
    std::vector<PendingFlightWithTrack> flights;
    if (value.isNull() || value.isUndefined()) {
        return flights;
    }
    if (!value.isArray()) {
        throw std::runtime_error("pendingFlights:list did not answer a list");
    }
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject()) {
            throw std::runtime_error("pendingFlights:list holds an element that is not an object");
        }
        flights.push_back(fromConvex(element.toObject()));
    }
    std::stable_sort(flights.begin(), flights.end(),
                     [](const PendingFlightWithTrack& a, const PendingFlightWithTrack& b) { return a.flight.createdAt > b.flight.createdAt; });
    return flights;
}

QJsonObject PendingFlightRepository::createArgs(const PendingFlight& f, const std::optional<QString>& trackJson)
{
    QJsonObject args;
    args.insert(QStringLiteral("clientId"), f.id);
    args.insert(QStringLiteral("departureTime"), static_cast<qint64>(f.departureTime.toMSecsSinceEpoch()));
    args.insert(QStringLiteral("landingTime"), static_cast<qint64>(f.landingTime.toMSecsSinceEpoch()));
    const auto optional = [&args](const char* key, const std::optional<QString>& value) {
        if (value) {
            args.insert(QString::fromLatin1(key), *value);
        }
    };
    optional("departureAirportId", f.departureAirportId);
    optional("departureAirportName", f.departureAirportName);
    optional("destinationAirportId", f.destinationAirportId);
    optional("destinationAirportName", f.destinationAirportName);
    args.insert(QStringLiteral("totalFlightTimeMinutes"), f.totalFlightTimeMinutes());
    optional("flightPlanId", f.flightPlanId);
    optional("aircraftId", f.aircraftId);
    args.insert(QStringLiteral("source"), enumName(f.source));
    args.insert(QStringLiteral("status"), enumName(f.status));
    optional("trackJson", trackJson);
    args.insert(QStringLiteral("createdAt"), static_cast<qint64>(f.createdAt.toMSecsSinceEpoch()));
    return args;
}

QCoro::Task<Result<std::vector<PendingFlightWithTrack>>> PendingFlightRepository::getPendingFlights()
{
    try {
        QCoro::Task<QJsonValue> asking = m_convex.query(QStringLiteral("pendingFlights:list"));
        const QJsonValue value = co_await std::move(asking);
        std::vector<PendingFlightWithTrack> flights = flightsFromValue(value);
        logPendingRepository(QStringLiteral("Loaded %1 pending flights").arg(flights.size()));
        co_return flights;
    } catch (...) {
        const QString error = pendingErrorText(std::current_exception());
        logPendingRepository(QStringLiteral("Error loading flights: ") + error);
        co_return ServerFailure(QStringLiteral("Failed to load pending flights: ") + error);
    }
}

std::unique_ptr<PendingFlightsSubscription> PendingFlightRepository::subscribeToPendingFlights()
{
    return std::make_unique<PendingFlightsSubscription>(m_convex.subscribe(QStringLiteral("pendingFlights:list")));
}

QCoro::Task<Result<QString>> PendingFlightRepository::createPendingFlight(PendingFlight flight, std::optional<QString> trackJson)
{
    const QJsonObject args = createArgs(flight, trackJson);
    QString firstError;
    try {
        QCoro::Task<QJsonValue> creating = m_convex.mutation(QStringLiteral("pendingFlights:create"), args);
        const QJsonValue answer = co_await std::move(creating);
        if (answer.isNull() || answer.isUndefined()) {
            throw std::runtime_error("pendingFlights:create returned no id");
        }
        const QString id = answer.isString() ? answer.toString() : QString::number(answer.toDouble(), 'g', 17);
        logPendingRepository(QStringLiteral("Created pending flight ") + id);
        co_return id;
    } catch (...) {
        firstError = pendingErrorText(std::current_exception());
    }
    logPendingRepository(QStringLiteral("create failed, queueing: ") + firstError);
    try {
        QCoro::Task<void> queueing = m_cache.queueSync(QStringLiteral("pending_flight"), flight.id, QStringLiteral("create"), args);
        co_await std::move(queueing);
        m_sync.syncNow();
        co_return flight.id;
    } catch (...) {
        logPendingRepository(QStringLiteral("queueing create also failed: ") + pendingErrorText(std::current_exception()));
        co_return ServerFailure(QStringLiteral("Failed to create pending flight: ") + firstError);
    }
}

QCoro::Task<Result<>> PendingFlightRepository::updateStatus(QString flightId, PendingFlightStatus status)
{
    // With an earlier change of this flight still queued, this one queues behind it (taking its
    // place): sent straight away it would reach the backend first and then be undone by the replay.
    QCoro::Task<bool> checking = statusChangeQueued(flightId);
    const bool queuedBehind = co_await std::move(checking);
    QString firstError = QStringLiteral("an earlier status change is still queued");
    if (!queuedBehind) {
        try {
            const QJsonObject args{{QStringLiteral("clientId"), flightId}, {QStringLiteral("status"), enumName(status)}};
            QCoro::Task<QJsonValue> updating = m_convex.mutation(QStringLiteral("pendingFlights:updateStatus"), args);
            co_await std::move(updating);
            logPendingRepository(QStringLiteral("Updated ") + flightId + QStringLiteral(" to ") + enumName(status));
            co_return Result<>::success();
        } catch (...) {
            firstError = pendingErrorText(std::current_exception());
        }
        logPendingRepository(QStringLiteral("status update failed, queueing: ") + firstError);
    } else {
        logPendingRepository(QStringLiteral("status of ") + flightId + QStringLiteral(" queued behind an earlier change"));
    }
    try {
        QCoro::Task<void> queueing = m_cache.queueSync(sync_entity::pendingFlightStatus, flightId, QStringLiteral("update"),
                                                       QJsonObject{{QStringLiteral("status"), enumName(status)}});
        co_await std::move(queueing);
        m_sync.syncNow();
        co_return Result<>::success();
    } catch (...) {
        logPendingRepository(QStringLiteral("queueing also failed: ") + pendingErrorText(std::current_exception()));
        co_return ServerFailure(QStringLiteral("Failed to update pending flight status: ") + firstError);
    }
}

QCoro::Task<bool> PendingFlightRepository::statusChangeQueued(QString flightId)
{
    try {
        QCoro::Task<std::vector<SyncOperation>> reading = m_cache.getPendingOperationsForType(sync_entity::pendingFlightStatus);
        const std::vector<SyncOperation> queued = co_await std::move(reading);
        co_return std::any_of(queued.begin(), queued.end(), [&](const SyncOperation& op) { return op.entityId == flightId; });
    } catch (...) {
        logPendingRepository(QStringLiteral("could not read the queue: ") + pendingErrorText(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<void> PendingFlightRepository::cleanup()
{
    try {
        QCoro::Task<QJsonValue> cleaning = m_convex.mutation(QStringLiteral("pendingFlights:cleanup"));
        co_await std::move(cleaning);
        logPendingRepository(QStringLiteral("Cleanup completed"));
    } catch (...) {
        logPendingRepository(QStringLiteral("Cleanup error: ") + pendingErrorText(std::current_exception()));
    }
}

} // namespace qm
