#include "presentation/logbook/cached_logbook_aircraft_source.h"

#include "core/log/app_logger.h"
#include "data/sync/user_data_cache.h"

#include <exception>

namespace qm {

CachedLogbookAircraftSource::CachedLogbookAircraftSource(UserDataCache& cache, QObject* parent)
    : LogbookAircraftSource(parent), m_cache(&cache)
{
    QCoro::Task<void> task = load();
    Q_UNUSED(task);
}

QCoro::Task<void> CachedLogbookAircraftSource::load()
{
    QPointer<CachedLogbookAircraftSource> self(this);
    QPointer<UserDataCache> cache = m_cache;
    try {
        if (!cache || !cache->currentUser()) {
            co_return;
        }
        const std::vector<Aircraft> aircraft = co_await cache->getCachedAircraft();
        if (!self) {
            co_return;
        }
        m_aircraft.clear();
        for (const Aircraft& a : aircraft) {
            m_aircraft.push_back({a.id, a.tailNumber, a.type});
        }
        Q_EMIT changed();
    } catch (const std::exception& e) {
        AppLogger::warning(QStringLiteral("CachedLogbookAircraftSource"), QStringLiteral("Could not read the aircraft: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace qm
