/*
 * Decodes each value of a live query with the repository's own rules and emits either preferences
 * or an error text. An unreadable value does not stop the query: the next one is decoded afresh.
 */
#include "data/preferences/preferences_subscription.h"

#include "core/utils/clock.h"
#include "data/backend/convex_subscription.h"
#include "data/preferences/preferences_repository.h"

#include <optional>
#include <stdexcept>

namespace qm {

PreferencesSubscription::PreferencesSubscription(std::unique_ptr<ConvexSubscription> subscription, Clock& clock, QObject* parent)
    : QObject(parent), m_subscription(std::move(subscription)), m_clock(&clock)
{
    connect(m_subscription.get(), &ConvexSubscription::valueReceived, this, &PreferencesSubscription::onValue);
}

// Defined here, where ConvexSubscription is a complete type, as the unique_ptr needs to delete it.
PreferencesSubscription::~PreferencesSubscription() = default;

void PreferencesSubscription::onValue(const QJsonValue& value)
{
    std::optional<UserPreferences> preferences;
    try {
        preferences = PreferencesRepository::preferencesFromValue(value, m_clock->nowMs());
    } catch (const std::exception& error) {
        Q_EMIT failed(QString::fromStdString(error.what()));
        return;
    }
    // Emitted outside the try, so an exception from a connected slot is not taken for an
    // unreadable answer.
    Q_EMIT preferencesReceived(*preferences);
}

} // namespace qm
