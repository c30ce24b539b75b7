#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace qm {

class UserDataCache;

// Writes the route being edited to the user-data cache's current-route row after the event that
// changed it has been published, so the write never holds up an edit. Edits that come faster
// than the event loop turns are written once, as the last of them; the order of writes is kept.
class CurrentRouteWriter : public QObject {
    Q_OBJECT
public:
    explicit CurrentRouteWriter(UserDataCache& cache, QObject* parent = nullptr);
    ~CurrentRouteWriter() override;

    // Saves the route, or clears the row for none.
    void write(std::optional<QJsonObject> route);
    // While held, writes wait (the stored route is being read and must not be overwritten first);
    // releasing starts the last of them.
    void setHeld(bool held);
    // Starts the waiting write now (the holder closes; its last route must still land).
    void flush();
    // No write waits or runs.
    bool isIdle() const { return !m_pending && *m_running == 0; }

private:
    QPointer<UserDataCache> m_cache;
    // Set while a write waits: the route to save, or none to clear.
    std::optional<std::optional<QJsonObject>> m_pending;
    bool m_scheduled = false;
    bool m_held = false;
    std::shared_ptr<int> m_running = std::make_shared<int>(0);
};

} // namespace qm
