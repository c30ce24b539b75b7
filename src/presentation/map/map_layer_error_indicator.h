#pragma once

#include "presentation/map/map_layer_inputs.h"

#include <QSet>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace qm {

// How the map's data layers fare: the holders' error states, the overlays whose tiles keep
// failing, and whether the map shows an area outside the weather services' coverage.
struct MapLayerHealth {
    bool tfrError = false;
    bool sigmetError = false;
    bool pirepError = false;
    bool metarError = false;
    bool fuelPricesError = false;
    bool forecastRadarOn = false;
    bool convectiveOn = false;
    bool convectiveError = false;
    QSet<QString> erroredOverlays;
    // Registry overlays (without wind) that are on, in registry order: id and name.
    std::vector<std::pair<QString, QString>> enabledOverlays;
    bool windOn = false;
    bool outsideConus = false;
    bool operator==(const MapLayerHealth&) const = default;
};

// The amber chip beside the map buttons that says a switched-on layer failed (or that the map is
// outside coverage); a click opens the layers panel.
class MapLayerErrorIndicator : public QWidget {
    Q_OBJECT
public:
    explicit MapLayerErrorIndicator(QWidget* parent = nullptr);

    // Labels of the switched-on layers that failed, in the chip's order.
    static QStringList erroredEnabledLayers(const MapLayerSwitches& switches, const MapLayerHealth& health);
    // Names of the switched-on coverage-limited overlays while outside coverage.
    static QStringList coverageWarnedLayers(const MapLayerHealth& health);
    // "Weather Radar failed", "2 layers failed", "outside CONUS coverage"; none when both are empty.
    static std::optional<QString> chipText(const QStringList& failed, const QStringList& coverageWarned);

    void setLists(const QStringList& failed, const QStringList& coverageWarned);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_text;
};

} // namespace qm
