#include "presentation/filing/filing_alert_trigger.h"

#include "core/log/app_logger.h"
#include "core/preferences/preferences_store.h"
#include "data/backend/convex_client_provider.h"
#include "data/filing/filed_plan_store.h"
#include "data/filing/filing_service.h"
#include "presentation/filing/filed_plan_refresh.h"

namespace qm {
namespace {
const QString kFilingTriggerLog = QStringLiteral("FilingAlertTrigger");
}

FilingAlertTrigger::FilingAlertTrigger(Services services, Clock& clock, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_clock(&clock)
{
}

FilingAlertTrigger::~FilingAlertTrigger() { stop(); }

void FilingAlertTrigger::start()
{
    if (m_timer) {
        return;
    }
    arm();
}

void FilingAlertTrigger::arm()
{
    QPointer<FilingAlertTrigger> self(this);
    m_timer = m_clock->schedule(kIntervalMs, [self] {
        if (!self || !self->m_timer) {
            return;
        }
        self->arm();
        QCoro::Task<void> check = self->checkOnce();
        Q_UNUSED(check);
    });
}

void FilingAlertTrigger::stop()
{
    if (m_timer) {
        m_clock->cancel(*m_timer);
        m_timer.reset();
    }
}

QCoro::Task<void> FilingAlertTrigger::checkOnce()
{
    if (m_busy) {
        co_return;
    }
    m_busy = true;
    QPointer<FilingAlertTrigger> self(this);
    PreferencesStore* preferences = &m_services.preferences;
    ConvexClientProvider* convex = &m_services.convex;
    Clock* clock = m_clock;
    try {
        FiledPlanStore store(*preferences, *clock);
        const QList<FiledPlan> plans = store.activePlans(clock->now());
        const bool anyOpen = std::any_of(plans.begin(), plans.end(), [](const FiledPlan& p) { return p.isOpen(); });
        if (anyOpen && convex->hasAuthSession()) {
            auto asking = convex->query(QStringLiteral("filingAlerts:latestAlertStamp"));
            const QJsonValue stamp = co_await std::move(asking);
            if (!self) {
                co_return;
            }
            if (!stamp.isNull() && !stamp.isUndefined()) {
                if (!stamp.isDouble()) {
                    throw std::runtime_error("the alert stamp is not a number");
                }
                const double seen = preferences->getDouble(kSeenKey).value_or(0.0);
                if (stamp.toDouble() > seen) {
                    preferences->setDouble(kSeenKey, stamp.toDouble());
                    AppLogger::debug(kFilingTriggerLog, QStringLiteral("new alert stamp — refreshing plans"));
                    auto pass = refreshFiledPlansOnce(m_services.makeService(), store, *clock, m_services.announcer);
                    co_await std::move(pass);
                }
            }
        }
    } catch (const std::exception& error) {
        AppLogger::debug(kFilingTriggerLog, QString::fromStdString(error.what()));
    }
    if (self) {
        m_busy = false;
    }
}

} // namespace qm
