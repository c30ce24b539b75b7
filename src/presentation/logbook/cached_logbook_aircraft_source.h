#pragma once

#include "presentation/logbook/logbook_aircraft_source.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

namespace qm {

class UserDataCache;

// The pilot's aircraft profiles as the user-data cache holds them, read once when made. Serves
// the entry editor until the aircraft holder joins the session scope.
class CachedLogbookAircraftSource : public LogbookAircraftSource {
    Q_OBJECT
public:
    explicit CachedLogbookAircraftSource(UserDataCache& cache, QObject* parent = nullptr);

    std::vector<LogbookAircraftChoice> aircraft() const override { return m_aircraft; }

private:
    QCoro::Task<void> load();

    QPointer<UserDataCache> m_cache;
    std::vector<LogbookAircraftChoice> m_aircraft;
};

} // namespace qm
