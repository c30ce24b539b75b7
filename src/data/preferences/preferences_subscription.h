#pragma once

#include "domain/preferences/user_preferences.h"

#include <QObject>
#include <QString>

#include <memory>

namespace qm {

class Clock;
class ConvexSubscription;

// The live query of the pilot's preferences: every poll's answer as preferences, or the reason
// it could not be read as such. Destroying it ends the polling.
class PreferencesSubscription : public QObject {
    Q_OBJECT
public:
    PreferencesSubscription(std::unique_ptr<ConvexSubscription> subscription, Clock& clock, QObject* parent = nullptr);
    ~PreferencesSubscription() override;

Q_SIGNALS:
    void preferencesReceived(const qm::UserPreferences& preferences);
    void failed(const QString& error);

private:
    void onValue(const QJsonValue& value);

    std::unique_ptr<ConvexSubscription> m_subscription;
    Clock* m_clock;
};

} // namespace qm
