#pragma once

#include "domain/navigation/units.h"
#include "domain/weather/metar.h"
#include "domain/weather/metar_overlay_type.h"
#include "platform/map/marker_layer.h"

#include <QColor>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace qm {

// The map symbol of one station for the METAR overlay the pilot chose: a flight-category dot,
// or a pill with one value (ceiling in hundreds, visibility, temperature, dew-point spread)
// coloured by thresholds. A value the report lacks draws nothing and takes no taps. As a widget
// it is the same picture; the map draws it through mapMarker / mapLayer.
class MetarOverlayMarker : public QWidget {
    Q_OBJECT
public:
    static constexpr QSizeF kDotBox{20, 20};
    static constexpr QSizeF kPillBox{44, 18};
    // The key of the map layer mapLayer builds.
    static inline const QString kLayerKey = QStringLiteral("metar_overlay");

    struct Pill {
        QString text;
        QColor color;
        bool operator==(const Pill&) const = default;
    };

    MetarOverlayMarker(Metar metar, MetarOverlayType type, TemperatureUnits units, std::function<void()> onTap,
                       QWidget* parent = nullptr);

    // The pill of a value overlay, or none when the report lacks the value (never for
    // flightCategories, which draws a dot).
    static std::optional<Pill> resolveTextAndColor(const Metar& metar, MetarOverlayType type, TemperatureUnits units);
    static void paint(QPainter& painter, const QSizeF& box, const Metar& metar, MetarOverlayType type, TemperatureUnits units);
    // The marker centred on the station; nothing when the overlay has no value to show.
    static std::optional<MapMarker> mapMarker(const Metar& metar, MetarOverlayType type, TemperatureUnits units,
                                              std::function<void()> onTap);
    // Every station's marker, keyed "metar_overlay"; onTap gets the tapped report.
    static std::shared_ptr<MarkerLayer> mapLayer(const std::vector<Metar>& metars, MetarOverlayType type, TemperatureUnits units,
                                                 std::function<void(const Metar&)> onTap);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool isDrawn() const;

    Metar m_metar;
    MetarOverlayType m_type;
    TemperatureUnits m_units;
    std::function<void()> m_onTap;
};

} // namespace qm
