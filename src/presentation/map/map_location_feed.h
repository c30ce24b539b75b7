#pragma once

#include "core/utils/track_history.h"
#include "presentation/location/location_state.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace qm {

class Clock;
class LocationBloc;
class MapCameraKeeper;

// The own aircraft on the map: the session's location holder (asked for positions once the screen
// has started), the track flown, kept from its fixes, and the camera that follows them (centred
// on the first fix, moved while following, turned for track up).
class MapLocationFeed : public QObject {
    Q_OBJECT
public:
    // `keepPlace` tells whether the map's query placed the camera: the first fix then leaves it.
    MapLocationFeed(MapCameraKeeper& camera, Clock& clock, std::function<bool()> keepPlace, QObject* parent = nullptr);

    // Asks `location` (null: the session has none) for positions and follows its states.
    void attach(LocationBloc* location);
    // Stops following the holder, which belongs to the session and outlives the screen.
    void detach();
    LocationBloc* holder() const;
    // The holder's state, or an empty one without a holder.
    LocationState state() const;
    const TrackHistory& track() const { return m_track; }

    // Takes the holder's state now: the track, then the camera, then `moved`.
    void update();
    // Centres on the fix and turns following on or off; without a fix it asks for the position
    // (and the permission) again and answers false.
    bool toggleFollow();
    // North up, track up, free.
    void cycleOrientation();

Q_SIGNALS:
    void moved(const qm::LocationState& state);

private:
    MapCameraKeeper& m_camera;
    Clock& m_clock;
    std::function<bool()> m_keepPlace;
    QPointer<LocationBloc> m_location;
    TrackHistory m_track;
};

} // namespace qm
