#pragma once

#include "core/utils/clock.h"
#include "core/utils/lat_lng_bounds.h"
#include "presentation/map/layer_status.h"
#include "presentation/map/map_layer_connections.h"
#include "presentation/map/map_layer_settings.h"
#include "presentation/map/overlay_tile_errors.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <array>
#include <optional>

namespace qm {

class PreferencesStore;

// The map's layer state as the layers panel and the screen read it: the switches and their
// stored values, the registry's overlays, the holders' states, the per-layer bookkeeping
// (fetched-at times, failure marks, retry counters, the coverage flag) and the health rules.
// The switches that start nothing are set here; MapLayerController adds what starts loads.
class MapLayerState : public QObject {
    Q_OBJECT
public:
    enum Section { weather, reports, traffic, ownship, airspace, map, sectionCount };

    // The registry's overlays in registry order, the animated wind overlay ("wind") last.
    void setOverlays(std::vector<MapOverlayInfo> overlays);
    const std::vector<MapOverlayInfo>& overlays() const { return m_overlays; }
    const MapHolderStates& holders() const { return m_holders; }

    const MapLayerSettings& settings() const { return m_settings; }
    const MapLayerSwitches& switches() const { return m_settings.switches; }
    bool sectionExpanded(Section section) const { return m_sections[section]; }
    void toggleSection(Section section);

    // Bookkeeping.
    std::optional<QDateTime> fetchedAt(const QString& id) const;
    bool isErrored(const QString& id) const { return m_errored.contains(id); }
    const QSet<QString>& erroredOverlays() const { return m_errored; }
    const QHash<QString, int>& retryNonces() const { return m_nonce; }
    bool outsideConus() const { return m_outsideConus; }
    // A layer's tiles failed; true when that marks it failed.
    bool recordTileError(const QString& id);
    void updateConusCoverage(const LatLngBounds& visible);

    // Health of the layers the holders feed.
    LayerHealth metarHealth() const;
    LayerHealth sigmetHealth() const;
    LayerHealth pirepHealth() const;
    LayerHealth convectiveHealth() const;
    LayerHealth tfrHealth() const;
    LayerHealth overlayHealth(const QString& id) const;

    bool cloudVisEnabled() const;
    int enabledTileOverlayCount() const;

    // The timeline's hour: offset / 60 rounded half away from zero, clamped to 0..maxHour.
    static int forecastHour(int offsetMinutes, int maxHour);
    // The wind grid shown can stay: same hour and level, zoom within 1.5, and the area inside the
    // grid's bounds by a quarter of the area's own size on every side.
    static bool windGridStillCovers(const LatLngBounds& gridBounds, const LatLngBounds& area);
    // The box grown by 20 % of its height and width on every side, unclamped.
    static LatLngBounds obstacleArea(const LatLngBounds& visible);
    // The view reaches nowhere into 21..53° N, 127.5..65° W.
    static bool isOutsideConus(const LatLngBounds& visible);

    // Switches set from outside the panel (a feature or a picture through MapScreen::updateInputs):
    // taken as they are, without storing them.
    void adoptSwitches(const MapLayerSwitches& switches);

    // Panel actions that only change the state and write their key without waiting.
    void setOverlayOpacity(const QString& id, double opacity);
    void saveOverlayOpacity(const QString& id);
    void setSigmetOpacity(double opacity);
    void saveSigmetOpacity();
    void setBreadcrumbs(bool on);
    void setTrackVector(bool on);
    void setDeclutterObstacles(bool on);
    void setTerrain(bool on);
    void setInfoBoxes(bool on);
    void setUserWaypoints(bool on);

Q_SIGNALS:
    // The state changed: the screen rebuilds its layers and panel.
    void changed();
    // The breadcrumb switch went off: the stack drops its cached trail.
    void breadcrumbsDropped();

protected:
    MapLayerState(PreferencesStore& store, Clock& clock, QObject* parent);

    void notify() { Q_EMIT changed(); }
    void setFlag(bool MapLayerSwitches::*member, const char* key, bool on);
    void clearErrored(const QString& id);
    void resetLegacyLayerHealth(const QString& id, bool on);
    void cancelTimer(std::optional<Clock::TimerId>& timer);

    MapLayerPreferences m_preferences;
    Clock& m_clock;
    std::vector<MapOverlayInfo> m_overlays;
    MapHolderStates m_holders;
    MapLayerSettings m_settings;
    std::array<bool, sectionCount> m_sections{true, true, true, true, true, true};

    QHash<QString, QDateTime> m_fetchedAt;
    QSet<QString> m_errored;
    OverlayTileErrors m_tileErrors;
    QHash<QString, int> m_nonce;
    bool m_outsideConus = false;
};

} // namespace qm
