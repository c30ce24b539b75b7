#include "presentation/map/map_location_feed.h"

#include "core/utils/clock.h"
#include "domain/common/geodesy.h"
#include "presentation/location/location_bloc.h"
#include "presentation/map/map_camera_keeper.h"

namespace qm {

MapLocationFeed::MapLocationFeed(MapCameraKeeper& camera, Clock& clock, std::function<bool()> keepPlace, QObject* parent)
    : QObject(parent), m_camera(camera), m_clock(clock), m_keepPlace(std::move(keepPlace)), m_track(&Geodesy::distanceMeters)
{
}

void MapLocationFeed::attach(LocationBloc* location)
{
    detach();
    m_location = location;
    if (m_location) {
        m_location->add(StartLocationTracking{});
        connect(m_location, &BlocBase::stateChanged, this, &MapLocationFeed::update);
    }
}

void MapLocationFeed::detach()
{
    if (m_location) {
        disconnect(m_location, nullptr, this, nullptr);
    }
}

LocationBloc* MapLocationFeed::holder() const
{
    return m_location;
}

LocationState MapLocationFeed::state() const
{
    return m_location ? m_location->state() : LocationState{};
}

void MapLocationFeed::update()
{
    if (!m_location) {
        return;
    }
    // A copy: what the camera or the screen does with it may move the holder on.
    const LocationState state = m_location->state();
    if (state.position) {
        m_track.record(*state.position, m_clock.now().toLocalTime());
    }
    m_camera.onLocation(state, m_keepPlace(), MapCameraKeeper::kDefaultZoom);
    Q_EMIT moved(state);
}

bool MapLocationFeed::toggleFollow()
{
    if (m_camera.toggleFollow(state())) {
        return true;
    }
    if (m_location) {
        m_location->add(StartLocationTracking{});
    }
    return false;
}

void MapLocationFeed::cycleOrientation()
{
    m_camera.cycleOrientation(state());
}

} // namespace qm
