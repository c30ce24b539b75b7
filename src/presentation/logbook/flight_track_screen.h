#pragma once

#include "core/config/endpoints.h"
#include "core/utils/lat_lng.h"
#include "domain/logbook/logbook_entry.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <vector>

class QLabel;
class QToolButton;

namespace qm {

class Clock;
class MapView;
class ShareService;
class TileImageCache;
class TileNetwork;

// What the track screen draws with and shares through.
struct FlightTrackServices {
    TileNetwork& tileNetwork;
    TileImageCache& tileImageCache;
    Clock& clock;
    Endpoints endpoints;
    ShareService* share = nullptr;
};

// "/logbook/track": one flight's recorded track on the street map (magenta line, green start and
// amber end markers), "Export GPX" through the share service, and "3D Replay" when the track
// carries altitudes. A track that does not read shows "No track data available".
class FlightTrackScreen : public QWidget {
    Q_OBJECT
public:
    FlightTrackScreen(LogbookEntry entry, FlightTrackServices services, QWidget* parent = nullptr);
    ~FlightTrackScreen() override;

    const std::vector<LatLng>& points() const { return m_points; }
    const std::vector<std::vector<double>>& rawPoints() const { return m_rawPoints; }
    bool hasAltitudeData() const;
    MapView* map() const { return m_map; }

    // "quillmarsh_track_" + the sanitised "departure_destination" + ".gpx".
    static QString gpxFileName(const LogbookEntry& entry);
    QCoro::Task<void> exportGpx();
    void openReplay();

private:
    void parseTrack();
    void placeCamera();

    LogbookEntry m_entry;
    FlightTrackServices m_services;
    std::vector<LatLng> m_points;
    std::vector<std::vector<double>> m_rawPoints;
    MapView* m_map = nullptr;
    QToolButton* m_replay = nullptr;
    bool m_cameraPlaced = false;
};

} // namespace qm
