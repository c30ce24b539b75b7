#pragma once

#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace qm {

class ConvexClientProvider;
class FiledPlanAnnouncer;
class FilingService;
class PreferencesStore;

// Brings ATC's answers to the pilot when no filing sheet is open: every 10 s, while an open plan
// is stored, it asks the backend for the newest filing alert stamp, and when that is newer than
// the one this device last acted on it runs one refresh pass (with its announcements). One per
// process; the sign-in gate starts it for a live session and stops it for a dead one.
class FilingAlertTrigger : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kIntervalMs = 10'000;
    static inline const QString kSeenKey = QStringLiteral("filing_alert_seen_stamp");

    struct Services {
        PreferencesStore& preferences;
        ConvexClientProvider& convex;
        // A filing client for each pass.
        std::function<FilingService()> makeService;
        QPointer<FiledPlanAnnouncer> announcer;
    };

    FilingAlertTrigger(Services services, Clock& clock, QObject* parent = nullptr);
    ~FilingAlertTrigger() override;

    void start();
    void stop();
    bool isRunning() const { return m_timer.has_value(); }
    QCoro::Task<void> checkOnce();

private:
    void arm();

    Services m_services;
    Clock* m_clock;
    std::optional<Clock::TimerId> m_timer;
    bool m_busy = false;
};

} // namespace qm
