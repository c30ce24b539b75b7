#pragma once

#include "core/utils/clock.h"
#include "core/utils/lat_lng.h"
#include "presentation/map/map_layer_inputs.h"

#include <QPointF>

#include <optional>

namespace qm {

class MapCamera;
class MapView;
class PreferencesStore;
struct LocationState;

// Keeps the map's camera where the pilot left it: a move asked before the view can take one
// waits for the first frame, the place and zoom are stored a moment after the camera rests and
// read back at start, and it follows the aircraft and turns the map (north up, track up, free).
class MapCameraKeeper {
public:
    static constexpr qint64 kSaveDelayMs = 500;
    // Where nothing stored or asked says otherwise.
    static constexpr double kDefaultZoom = 6.0;

    MapCameraKeeper(MapView& map, PreferencesStore& store, Clock& clock);
    // A save still waiting is dropped.
    ~MapCameraKeeper();
    MapCameraKeeper(const MapCameraKeeper&) = delete;
    MapCameraKeeper& operator=(const MapCameraKeeper&) = delete;

    // Moves now, or once the view has its first frame.
    void moveOrKeep(const LatLng& center, double zoom);
    bool hasPendingMove() const { return m_pendingMove.has_value(); }
    // The view is ready: a waiting move is made.
    void onMapReady();
    // The stored place, if any, at the stored zoom (else `defaultZoom`).
    void restoreSaved(double defaultZoom);
    // A save of the camera once it has rested for kSaveDelayMs.
    void scheduleSave();
    std::optional<double> currentZoom() const;
    // Pulls a zoom outside the chart's limits back within them.
    void keepZoomWithin(const MapCamera& camera, double minZoom, double maxZoom);

    bool isFollowing() const { return m_following; }
    void stopFollowing() { m_following = false; }
    // Centres on the fix and turns following on or off; false without a fix (nothing changes).
    bool toggleFollow(const LocationState& state);
    MapOrientation orientation() const { return m_orientation; }
    // North up, then track up (turned to the heading when moving), then free, then north up.
    void cycleOrientation(const LocationState& state);
    // A new position: the first fix centres the map (unless `keepPlace`), following moves with
    // it and track up turns to its heading.
    void onLocation(const LocationState& state, bool keepPlace, double defaultZoom);
    // Where a followed aircraft sits on the screen, from the view's centre: moved off the centre
    // where panels over the map cover it. Following moves there at once.
    void setFollowOffset(const QPointF& offset);
    QPointF followOffset() const { return m_followOffset; }

private:
    struct PendingMove {
        LatLng center;
        double zoom;
    };

    void save();
    // The camera centre that puts `position` at the follow offset.
    LatLng followCenter(const LatLng& position, double zoom) const;
    void follow(const LatLng& position);

    MapView& m_map;
    PreferencesStore& m_store;
    Clock& m_clock;
    std::optional<PendingMove> m_pendingMove;
    bool m_following = false;
    MapOrientation m_orientation = MapOrientation::northUp;
    bool m_centeredOnFirstFix = false;
    QPointF m_followOffset;
    std::optional<LatLng> m_lastPosition;
    std::optional<Clock::TimerId> m_saveTimer;
};

} // namespace qm
