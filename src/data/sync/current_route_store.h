#pragma once

#include <qcoro/qcorotask.h>

#include <QJsonObject>

#include <optional>

namespace qm {

class Clock;
class UserDataDatabase;

// The route being edited (`current_route_cache`), one per pilot. Errors are logged, never passed
// on: losing the draft must not stop the editor.
class CurrentRouteStore {
public:
    CurrentRouteStore(UserDataDatabase& database, Clock& clock);

    QCoro::Task<void> saveCurrentRoute(QJsonObject route);
    QCoro::Task<std::optional<QJsonObject>> getCachedCurrentRoute();
    QCoro::Task<void> clearCurrentRoute();

private:
    UserDataDatabase& m_database;
    Clock& m_clock;
};

} // namespace qm
