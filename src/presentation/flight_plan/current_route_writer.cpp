/*
 * Merges bursts of route changes into one cache write. write() keeps only the latest route and
 * queues a timer, and flush() hands that route to a coroutine that runs on after the call returns.
 * A shared counter shows when those coroutines have ended.
 */
#include "presentation/flight_plan/current_route_writer.h"

#include "data/sync/user_data_cache.h"

#include <qcoro/qcorotask.h>

#include <QTimer>

namespace qm {
namespace {

// The cache logs its own errors and never passes them on.
QCoro::Task<void> writeCurrentRouteRow(QPointer<UserDataCache> cache, std::optional<QJsonObject> route, std::shared_ptr<int> running)
{
    // The counter is shared because the task may outlast the writer.
    ++*running;
    if (cache) {
        if (route) {
            co_await cache->saveCurrentRoute(std::move(*route));
        } else {
            co_await cache->clearCurrentRoute();
        }
    }
    --*running;
}

} // namespace

CurrentRouteWriter::CurrentRouteWriter(UserDataCache& cache, QObject* parent) : QObject(parent), m_cache(&cache) {}

// The queued timer dies with this object, so a waiting route is sent here.
CurrentRouteWriter::~CurrentRouteWriter() { flush(); }

void CurrentRouteWriter::write(std::optional<QJsonObject> route)
{
    m_pending = std::move(route);
    if (!m_scheduled && !m_held) {
        m_scheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_scheduled = false;
            flush();
        });
    }
}

void CurrentRouteWriter::setHeld(bool held)
{
    m_held = held;
    if (!held && m_pending) {
        write(std::move(*m_pending));
    }
}

void CurrentRouteWriter::flush()
{
    if (!m_pending) {
        return;
    }
    std::optional<QJsonObject> route = std::move(*m_pending);
    // Emptied before the write starts, so a later edit waits as a new one.
    m_pending.reset();
    writeCurrentRouteRow(m_cache, std::move(route), m_running);
}

} // namespace qm
