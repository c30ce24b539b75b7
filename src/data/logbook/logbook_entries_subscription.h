#pragma once

#include "domain/logbook/logbook_entry.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qm {

class Clock;

// The polled list of the logbook (made by LogbookRepositoryImpl::subscribeToEntries): the cached
// entries at once, then every 3 s a refresh (when the backend is reachable) and a re-read of the
// cache. A re-read that finds the cache unchanged gives no list (entriesUnchanged instead), so an
// idle poll neither reads nor parses the rows. Destroying it ends the loop; nothing is delivered
// afterwards.
class LogbookEntriesSubscription : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPollIntervalMs = 3000;

    // None: nothing changed since the last list it gave.
    using Read = std::function<QCoro::Task<std::optional<std::vector<LogbookEntry>>>()>;
    using Refresh = std::function<QCoro::Task<void>()>;

    LogbookEntriesSubscription(Read read, Refresh refresh, Clock& clock, QObject* parent = nullptr);
    ~LogbookEntriesSubscription() override;

    void start();

Q_SIGNALS:
    void entriesReceived(const std::vector<qm::LogbookEntry>& entries);
    // A poll found the cache as the last list left it (the refresh may still have succeeded).
    void entriesUnchanged();
    // The first read failed; the subscription has ended.
    void failed(const QString& error);

private:
    QCoro::Task<void> readFirst();
    QCoro::Task<void> poll();
    void scheduleNext();

    Read m_read;
    Refresh m_refresh;
    Clock& m_clock;
    bool m_started = false;
    std::uint64_t m_timer = 0;
};

} // namespace qm
