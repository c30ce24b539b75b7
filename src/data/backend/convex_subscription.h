#pragma once

#include "core/utils/clock.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace qm {

class ConvexClientProvider;

// One polled live query (made by ConvexClientProvider::subscribe). It queries at once, delivers
// every result through valueReceived(), and queries again 5 s after each answer or failure.
// Destroying it ends the polling: no request starts after that. While paused, the next result
// is held back and polling waits until resume() delivers it.
class ConvexSubscription : public QObject {
    Q_OBJECT
public:
    ConvexSubscription(ConvexClientProvider* provider, QString path, QJsonObject args, QObject* parent = nullptr);
    ~ConvexSubscription() override;

    void pause() { m_paused = true; }
    void resume();
    bool isPaused() const { return m_paused; }
    // A result arrived while paused and waits for resume().
    bool hasHeldValue() const { return m_held.has_value(); }
    const QString& path() const { return m_path; }

Q_SIGNALS:
    void valueReceived(const QJsonValue& value);

private:
    void poll();
    void onPolled(std::optional<QJsonValue> value);
    void deliver(const QJsonValue& value);
    void scheduleNext();

    QPointer<ConvexClientProvider> m_provider;
    Clock* m_clock;
    QString m_path;
    QJsonObject m_args;
    Clock::TimerId m_timer = 0;
    bool m_paused = false;
    std::optional<QJsonValue> m_held;
};

} // namespace qm
