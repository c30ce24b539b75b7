#pragma once

#include "core/error/result.h"
#include "data/preferences/preferences_subscription.h"
#include "domain/preferences/user_preferences.h"

#include <QJsonObject>
#include <QJsonValue>

#include <qcoro/qcorotask.h>

#include <memory>

namespace qm {

class Clock;
class ConvexClientProvider;

// The pilot's synchronised preferences on the backend: read, change, reset and follow them.
// The device keeps no copy. Every failure comes back as a ServerFailure, never as an exception.
class PreferencesRepository {
public:
    PreferencesRepository(ConvexClientProvider& convex, Clock& clock);

    QCoro::Task<Result<UserPreferences>> getPreferences();
    // Sends only the members the changes give.
    QCoro::Task<Result<>> updatePreferences(UserPreferences::Changes changes);
    QCoro::Task<Result<>> resetPreferences();
    // A polled live query of the preferences; it ends when the subscription is destroyed.
    std::unique_ptr<PreferencesSubscription> subscribeToPreferences();

    // The arguments of "preferences:update": the given members only, dates in ms since the epoch.
    static QJsonObject updateArguments(const UserPreferences::Changes& changes);
    // The backend's answer as preferences: null gives the defaults; anything but an object or
    // null throws std::runtime_error.
    static UserPreferences preferencesFromValue(const QJsonValue& value, qint64 nowMs);

private:
    ConvexClientProvider* m_convex;
    Clock* m_clock;
};

} // namespace qm
