/*
 * Builds one block of widgets per weather overlay in a single pass of the constructor. The lookups
 * supply the current state and the callbacks carry the pilot's changes out, both by overlay id.
 * The lookups are read here and not stored, so which rows exist is settled once the section is
 * built. Any lookup or callback may be left empty.
 */
#include "presentation/map/weather_overlays_panel_section.h"

#include "presentation/map/layer_toggle_row.h"
#include "presentation/map/overlay_opacity_slider.h"
#include "presentation/map/overlay_panel_note.h"

#include <QVBoxLayout>

namespace qm {

WeatherOverlaysPanelSection::WeatherOverlaysPanelSection(const std::vector<MapOverlayInfo>& overlays, Lookups lookups,
    Callbacks callbacks, int forecastOffsetMinutes, bool outsideConus, const Clock& clock, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("weather_overlays_panel_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const MapOverlayInfo& overlay : overlays) {
        if (overlay.id == QStringLiteral("wind")) {
            continue; // the wind overlay has its own section
        }
        const QString id = overlay.id;
        // Calling an empty std::function throws, hence the check here and in the lambdas below;
        // without a lookup the overlay counts as off.
        const bool on = lookups.isOn && lookups.isOn(id);
        column->addWidget(new LayerToggleRow(QStringLiteral("key_overlay_") + id, overlay.name, on,
            [toggle = callbacks.toggle, id](bool value) {
                if (toggle) {
                    toggle(id, value);
                }
            },
            this));
        // An overlay that is off gets its switch alone.
        if (!on) {
            continue;
        }
        LayerStatus status;
        status.layerId = QStringLiteral("overlay_") + id;
        status.label = overlay.name;
        status.health = lookups.health ? lookups.health(id) : LayerHealth::ok;
        status.lastUpdated = lookups.fetchedAt ? lookups.fetchedAt(id) : std::nullopt;
        // 1,800,000 ms, or 30 minutes, for every overlay alike.
        status.staleAfterMs = kStaleAfterMs;
        status.onRetry = [retry = callbacks.retry, id] {
            if (retry) {
                retry(id);
            }
        };
        status.latestFrameAgeMs = overlay.refreshIntervalMs;
        status.outsideCoverage = outsideConus;
        column->addWidget(new LayerStatusLine(status, clock, this));
        // Shown only away from the present: at offset 0 the current picture is the right one.
        if (!overlay.forecastByLayerName && forecastOffsetMinutes != 0) {
            column->addWidget(new OverlayPanelNote(QStringLiteral("key_overlay_current_only_") + id,
                QStringLiteral("current only — does not forecast"), QStringLiteral("schedule"), OverlayPanelNote::kAmber, this));
        }
        if (overlay.forecastLimitNote) {
            if (const std::optional<QString> note = overlay.forecastLimitNote(forecastOffsetMinutes)) {
                column->addWidget(new OverlayPanelNote(QStringLiteral("key_overlay_forecast_limit_") + id, *note,
                    QStringLiteral("schedule"), OverlayPanelNote::kAmber, this));
            }
        }
        if (overlay.legend) {
            // The factory may return null, and then no legend is added; otherwise this section
            // becomes its parent and deletes it.
            if (QWidget* legend = overlay.legend()) {
                legend->setParent(this);
                column->addWidget(legend);
            }
        }
        // The default covers both a missing lookup and one that has no value for this overlay. A
        // stored 0.0 is a value and is kept.
        const double opacity = (lookups.opacity ? lookups.opacity(id) : std::nullopt).value_or(overlay.defaultOpacity);
        auto* slider = new OverlayOpacitySlider(opacity,
            [changed = callbacks.opacityChanged, id](double v) {
                if (changed) {
                    changed(id, v);
                }
            },
            [end = callbacks.opacityChangeEnd, id](double v) {
                if (end) {
                    end(id, v);
                }
            },
            false, this);
        slider->setObjectName(QStringLiteral("key_overlay_opacity_") + id);
        column->addWidget(slider);
    }
}

} // namespace qm
