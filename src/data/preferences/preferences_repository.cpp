/*
 * Passes preference reads and writes to the backend as named queries and mutations. The three
 * requests follow one path: await the call inside a try and return success from there, or carry
 * the exception's text out of the handler, log it and wrap it in a ServerFailure. Decoding an
 * answer is static and shared with PreferencesSubscription, so a single read and a live query
 * interpret the same answer alike. An update or reset does not hand back the new preferences; a
 * caller has to read them again or hold a subscription.
 */
#include "data/preferences/preferences_repository.h"

#include "core/error/failure.h"
#include "core/log/app_logger.h"
#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "data/backend/convex_subscription.h"

#include <stdexcept>

namespace qm {
namespace {

const QString kPreferencesGet = QStringLiteral("preferences:get");

QString preferencesErrorText(const std::exception& error) { return QString::fromStdString(error.what()); }

void logPreferencesRepository(const QString& message) { AppLogger::debug(QStringLiteral("PreferencesRepository"), message); }

} // namespace

PreferencesRepository::PreferencesRepository(ConvexClientProvider& convex, Clock& clock) : m_convex(&convex), m_clock(&clock) {}

UserPreferences PreferencesRepository::preferencesFromValue(const QJsonValue& value, qint64 nowMs)
{
    // Tested before the object check below, which a null would fail and so throw.
    if (value.isNull() || value.isUndefined()) {
        return UserPreferences::defaults(nowMs);
    }
    if (!value.isObject()) {
        throw std::runtime_error("preferences are not an object");
    }
    return UserPreferences::fromJson(value.toObject(), nowMs);
}

QJsonObject PreferencesRepository::updateArguments(const UserPreferences::Changes& changes)
{
    // Inserted in the backend function's documented order; QJsonObject itself writes keys sorted.
    QJsonObject args;
    // An unset member leaves no key at all rather than a null: changes with only distanceUnits set
    // give an object with that one key, and changes with nothing set give an empty object, which
    // updatePreferences still sends.
    if (changes.distanceUnits) {
        args.insert(QStringLiteral("distanceUnits"), storedText(*changes.distanceUnits));
    }
    if (changes.altitudeUnits) {
        args.insert(QStringLiteral("altitudeUnits"), storedText(*changes.altitudeUnits));
    }
    if (changes.speedUnits) {
        args.insert(QStringLiteral("speedUnits"), storedText(*changes.speedUnits));
    }
    if (changes.temperatureUnits) {
        args.insert(QStringLiteral("temperatureUnits"), storedText(*changes.temperatureUnits));
    }
    if (changes.timeDisplay) {
        args.insert(QStringLiteral("timeDisplay"), storedText(*changes.timeDisplay));
    }
    if (changes.flightReviewDate) {
        // Midnight UTC on 2 January 1970 would go out as 86400000.
        args.insert(QStringLiteral("flightReviewDate"), changes.flightReviewDate->toMSecsSinceEpoch());
    }
    if (changes.medicalDate) {
        args.insert(QStringLiteral("medicalDate"), changes.medicalDate->toMSecsSinceEpoch());
    }
    if (changes.medicalValidityMonths) {
        args.insert(QStringLiteral("medicalValidityMonths"), *changes.medicalValidityMonths);
    }
    return args;
}

QCoro::Task<Result<UserPreferences>> PreferencesRepository::getPreferences()
{
    // Only locals after the wait: the caller may be gone by then, the client and clock are not.
    ConvexClientProvider* convex = m_convex;
    Clock* clock = m_clock;
    QString error;
    try {
        const QJsonValue value = co_await convex->query(kPreferencesGet, QJsonObject());
        // Decoding stays inside the try, so an answer that is not an object ends as a
        // ServerFailure like a failed call. The clock is read only once the answer is in.
        co_return preferencesFromValue(value, clock->nowMs());
    } catch (const std::exception& e) {
        error = preferencesErrorText(e);
    }
    logPreferencesRepository(QStringLiteral("Error loading preferences: ") + error);
    co_return ServerFailure(QStringLiteral("Failed to load preferences: ") + error);
}

QCoro::Task<Result<>> PreferencesRepository::updatePreferences(UserPreferences::Changes changes)
{
    ConvexClientProvider* convex = m_convex;
    // Built before the wait from the coroutine's own copy of the changes, so the caller may drop
    // or alter its own at once.
    const QJsonObject args = updateArguments(changes);
    QString error;
    try {
        co_await convex->mutation(QStringLiteral("preferences:update"), args);
        logPreferencesRepository(QStringLiteral("Updated preferences"));
        co_return Result<>::success();
    } catch (const std::exception& e) {
        error = preferencesErrorText(e);
    }
    logPreferencesRepository(QStringLiteral("Error updating preferences: ") + error);
    co_return ServerFailure(QStringLiteral("Failed to update preferences: ") + error);
}

QCoro::Task<Result<>> PreferencesRepository::resetPreferences()
{
    ConvexClientProvider* convex = m_convex;
    QString error;
    try {
        co_await convex->mutation(QStringLiteral("preferences:reset"), QJsonObject());
        logPreferencesRepository(QStringLiteral("Reset preferences"));
        co_return Result<>::success();
    } catch (const std::exception& e) {
        error = preferencesErrorText(e);
    }
    logPreferencesRepository(QStringLiteral("Error resetting preferences: ") + error);
    co_return ServerFailure(QStringLiteral("Failed to reset preferences: ") + error);
}

std::unique_ptr<PreferencesSubscription> PreferencesRepository::subscribeToPreferences()
{
    // The subscription owns the live query but only points at the clock, which must outlive it.
    return std::make_unique<PreferencesSubscription>(m_convex->subscribe(kPreferencesGet, QJsonObject()), *m_clock);
}

} // namespace qm
