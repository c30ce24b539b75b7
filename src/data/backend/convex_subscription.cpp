#include "data/backend/convex_subscription.h"

#include "core/log/app_logger.h"
#include "data/backend/convex_client_provider.h"
#include "data/backend/convex_query_exception.h"


#include <qcoro/qcorotask.h>

namespace qm {
namespace {

// One poll; never throws, so that the loop cannot end by itself.
QCoro::Task<std::optional<QJsonValue>> pollOnce(QPointer<ConvexClientProvider> provider, QString path, QJsonObject args)
{
    if (!provider) {
        co_return std::nullopt;
    }
    QString failure;
    try {
        co_return co_await provider->query(path, args);
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    AppLogger::debug(QStringLiteral("ConvexClientProvider"), QStringLiteral("Subscription error: ") + failure);
    co_return std::nullopt;
}

} // namespace

ConvexSubscription::ConvexSubscription(ConvexClientProvider* provider, QString path, QJsonObject args, QObject* parent)
    : QObject(parent), m_provider(provider), m_clock(&provider->clock()), m_path(std::move(path)), m_args(std::move(args))
{
    poll();
}

ConvexSubscription::~ConvexSubscription()
{
    if (m_timer != 0) {
        m_clock->cancel(m_timer);
    }
}

void ConvexSubscription::poll()
{
    m_timer = 0;
    if (!m_provider) {
        return;
    }
    // The answer is dropped if this subscription is gone by then.
    QCoro::connect(pollOnce(m_provider, m_path, m_args), this,
                   [this](std::optional<QJsonValue> value) { onPolled(std::move(value)); });
}

void ConvexSubscription::onPolled(std::optional<QJsonValue> value)
{
    if (!value) {
        scheduleNext();
        return;
    }
    if (m_paused) {
        m_held = std::move(value); // the loop waits at the delivery until resume()
        return;
    }
    deliver(*value);
}

void ConvexSubscription::deliver(const QJsonValue& value)
{
    QPointer<ConvexSubscription> self(this);
    Q_EMIT valueReceived(value);
    if (self) { // the listener may have let go while handling the value
        scheduleNext();
    }
}

void ConvexSubscription::scheduleNext()
{
    QPointer<ConvexSubscription> self(this);
    m_timer = m_clock->schedule(ConvexClientProvider::kPollIntervalMs, [self] {
        if (self) {
            self->poll();
        }
    });
}

void ConvexSubscription::resume()
{
    m_paused = false;
    if (m_held) {
        const QJsonValue value = *std::exchange(m_held, std::nullopt);
        deliver(value);
    }
}

} // namespace qm
