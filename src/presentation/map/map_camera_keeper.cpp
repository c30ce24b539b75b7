#include "presentation/map/map_camera_keeper.h"

#include "core/preferences/preferences_store.h"
#include "platform/map/map_view.h"
#include "presentation/location/location_state.h"
#include "presentation/map/safe_map_controller.h"

namespace qm {
namespace {

// Moving fast enough for the heading to mean the track.
bool cameraHeadingCounts(const LocationState& state)
{
    return state.speed && *state.speed > 0.5 && state.heading;
}

} // namespace

MapCameraKeeper::MapCameraKeeper(MapView& map, PreferencesStore& store, Clock& clock)
    : m_map(map), m_store(store), m_clock(clock)
{
}

MapCameraKeeper::~MapCameraKeeper()
{
    if (m_saveTimer) {
        m_clock.cancel(*m_saveTimer);
    }
}

void MapCameraKeeper::moveOrKeep(const LatLng& center, double zoom)
{
    if (!SafeMapController::safeMapMove(&m_map, center, zoom)) {
        m_pendingMove = PendingMove{center, zoom};
    }
}

void MapCameraKeeper::onMapReady()
{
    if (m_pendingMove) {
        const PendingMove move = *m_pendingMove;
        m_pendingMove.reset();
        SafeMapController::safeMapMove(&m_map, move.center, move.zoom);
    }
}

void MapCameraKeeper::restoreSaved(double defaultZoom)
{
    const std::optional<double> lat = m_store.getDouble(QStringLiteral("map_latitude"));
    const std::optional<double> lng = m_store.getDouble(QStringLiteral("map_longitude"));
    if (!lat || !lng) {
        return;
    }
    moveOrKeep({*lat, *lng}, m_store.getDouble(QStringLiteral("map_zoom")).value_or(defaultZoom));
}

std::optional<double> MapCameraKeeper::currentZoom() const
{
    return SafeMapController::safeCameraRead<double>(&m_map, [](const MapCamera& c) { return c.zoom(); });
}

void MapCameraKeeper::keepZoomWithin(const MapCamera& camera, double minZoom, double maxZoom)
{
    if (camera.zoom() < minZoom - 1e-9) {
        SafeMapController::safeMapMove(&m_map, camera.center(), minZoom);
    } else if (camera.zoom() > maxZoom + 1e-9) {
        SafeMapController::safeMapMove(&m_map, camera.center(), maxZoom);
    }
}

void MapCameraKeeper::scheduleSave()
{
    if (m_saveTimer) {
        m_clock.cancel(*m_saveTimer);
    }
    m_saveTimer = m_clock.schedule(kSaveDelayMs, [this] {
        m_saveTimer.reset();
        save();
    });
}

void MapCameraKeeper::save()
{
    const std::optional<MapCamera> camera = SafeMapController::safeCameraRead<MapCamera>(&m_map, [](const MapCamera& c) { return c; });
    if (!camera) {
        return;
    }
    // Off the UI thread: a pause in panning must not wait for the disk. The three writes share a save.
    m_store.setDoubleOffThread(QStringLiteral("map_latitude"), camera->center().latitude);
    m_store.setDoubleOffThread(QStringLiteral("map_longitude"), camera->center().longitude);
    m_store.setDoubleOffThread(QStringLiteral("map_zoom"), camera->zoom());
}

bool MapCameraKeeper::toggleFollow(const LocationState& state)
{
    if (!(state.status == LocationStatus::tracking && state.position)) {
        return false;
    }
    m_lastPosition = *state.position;
    follow(*state.position);
    m_following = !m_following;
    return true;
}

void MapCameraKeeper::cycleOrientation(const LocationState& state)
{
    switch (m_orientation) {
    case MapOrientation::northUp:
        m_orientation = MapOrientation::trackUp;
        if (cameraHeadingCounts(state)) {
            SafeMapController::safeMapRotate(&m_map, -*state.heading);
        }
        m_map.setGestures(MapGestureSets::allButRotation());
        break;
    case MapOrientation::trackUp:
        m_orientation = MapOrientation::free;
        m_map.setGestures(MapGestureSets::all());
        break;
    case MapOrientation::free:
        m_orientation = MapOrientation::northUp;
        SafeMapController::safeMapRotate(&m_map, 0);
        m_map.setGestures(MapGestureSets::allButRotation());
        break;
    }
}

void MapCameraKeeper::onLocation(const LocationState& state, bool keepPlace, double defaultZoom)
{
    const bool fix = state.status == LocationStatus::tracking && state.position;
    if (!m_centeredOnFirstFix && fix) {
        m_centeredOnFirstFix = true;
        if (!keepPlace) {
            moveOrKeep(*state.position, currentZoom().value_or(defaultZoom));
        }
    }
    if (state.position) {
        m_lastPosition = *state.position;
    }
    // Turned first, so that an aircraft placed off the centre is placed on the turned map.
    if (m_orientation == MapOrientation::trackUp && cameraHeadingCounts(state)) {
        SafeMapController::safeMapRotate(&m_map, -*state.heading);
    }
    if (m_following && state.position) {
        follow(*state.position);
    }
}

void MapCameraKeeper::setFollowOffset(const QPointF& offset)
{
    if (offset == m_followOffset) {
        return;
    }
    m_followOffset = offset;
    if (m_following && m_lastPosition) {
        follow(*m_lastPosition);
    }
}

LatLng MapCameraKeeper::followCenter(const LatLng& position, double zoom) const
{
    if (m_followOffset.isNull()) {
        return position;
    }
    // The camera centred on the aircraft, shifted the other way by the offset.
    const std::optional<LatLng> center = SafeMapController::safeCameraRead<LatLng>(&m_map, [&](const MapCamera& c) {
        const MapCamera there(position, zoom, c.rotation(), c.size());
        return there.screenToLatLng(QPointF(c.size().width() / 2.0, c.size().height() / 2.0) - m_followOffset);
    });
    return center.value_or(position);
}

void MapCameraKeeper::follow(const LatLng& position)
{
    if (const std::optional<double> zoom = currentZoom()) {
        SafeMapController::safeMapMove(&m_map, followCenter(position, *zoom), *zoom);
    }
}

} // namespace qm
