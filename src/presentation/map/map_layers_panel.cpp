#include "presentation/map/map_layers_panel.h"

#include "presentation/weather_grids/wind_overlay_panel_section.h"

#include "presentation/common/flow_layout.h"
#include "presentation/common/material_icons.h"
#include "presentation/map/layer_toggle_row.h"
#include "presentation/map/map_layer_controller.h"
#include "presentation/map/overlay_opacity_slider.h"
#include "presentation/map/overlay_panel_note.h"
#include "presentation/map/weather_overlays_panel_section.h"
#include "presentation/obstacle/obstacle_marker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr qint64 kPanelSeconds = 1000;

// A section header: the title and an expand arrow; a click anywhere flips the section.
class PanelSectionHeader : public QWidget {
public:
    PanelSectionHeader(const QString& title, bool expanded, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("layers_section_") + title);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 8, 0, 4);
        auto* label = new QLabel(title, this);
        label->setStyleSheet(QStringLiteral("color: #64748B; font-size: 10px; font-weight: 700; letter-spacing: 1px;"));
        auto* arrow = new QLabel(this);
        arrow->setPixmap(MaterialIcons::icon(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                             QColor::fromRgba(0xFF64748B))
                             .pixmap(16, 16));
        row->addWidget(label, 1);
        row->addWidget(arrow);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_onTap();
        }
    }

private:
    std::function<void()> m_onTap;
};

QWidget* panelChipRow(QWidget* parent, const std::vector<QPushButton*>& chips)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(28, 2, 0, 4);
    layout->setSpacing(4);
    for (QPushButton* chip : chips) {
        chip->setParent(row);
        layout->addWidget(chip);
    }
    layout->addStretch(1);
    return row;
}

} // namespace

MapLayersPanel::MapLayersPanel(MapLayerController& layers, const Clock& clock, QWidget* parent)
    : QFrame(parent), m_layers(layers), m_clock(clock)
{
    setObjectName(QStringLiteral("map_layers_panel"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(kWidth);
    setStyleSheet(QStringLiteral("#map_layers_panel { background: rgba(15,23,42,245); border: 1px solid #334155;"
                                 " border-radius: 12px; }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("map_layers_scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                                           "QScrollBar:vertical { width: 6px; background: transparent; }"
                                           "QScrollBar::handle:vertical { background: #475569; border-radius: 3px; }"
                                           "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"));
    outer->addWidget(m_scroll);
    connect(&m_layers, &MapLayerController::changed, this, &MapLayersPanel::scheduleRebuild);
    rebuild();
}

void MapLayersPanel::scheduleRebuild()
{
    if (m_dragging > 0) {
        m_rebuildAfterDrag = true;
        return;
    }
    if (m_rebuildQueued) {
        return;
    }
    m_rebuildQueued = true;
    // Queued: a change often comes from inside a row's own signal, which must not be deleted there.
    QTimer::singleShot(0, this, [this] {
        m_rebuildQueued = false;
        if (m_dragging == 0) {
            rebuild();
        } else {
            m_rebuildAfterDrag = true;
        }
    });
}

void MapLayersPanel::watchSlider(QWidget* widget)
{
    auto* slider = qobject_cast<OverlayOpacitySlider*>(widget);
    if (!slider) {
        return;
    }
    connect(slider, &OverlayOpacitySlider::dragStarted, this, [this] { ++m_dragging; });
    connect(slider, &OverlayOpacitySlider::dragEnded, this, [this] {
        m_dragging = std::max(0, m_dragging - 1);
        if (m_dragging == 0 && m_rebuildAfterDrag) {
            m_rebuildAfterDrag = false;
            scheduleRebuild();
        }
    });
}

void MapLayersPanel::rebuild()
{
    const int scrollY = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("map_layers_content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 4, 10, 10);
    column->setSpacing(0);
    column->addWidget(section(MapLayerController::weather, QStringLiteral("WEATHER"), [this](QVBoxLayout* r) { addWeather(r); }));
    column->addWidget(section(MapLayerController::reports, QStringLiteral("REPORTS"), [this](QVBoxLayout* r) { addReports(r); }));
    column->addWidget(section(MapLayerController::traffic, QStringLiteral("TRAFFIC"), [this](QVBoxLayout* r) { addTraffic(r); }));
    column->addWidget(section(MapLayerController::ownship, QStringLiteral("OWNSHIP"), [this](QVBoxLayout* r) {
        const MapLayerSwitches& on = m_layers.switches();
        r->addWidget(toggle(QStringLiteral("Breadcrumbs"), on.showBreadcrumbs, [this](bool v) { m_layers.setBreadcrumbs(v); }));
        r->addWidget(toggle(QStringLiteral("Track Vector"), on.showTrackVector, [this](bool v) { m_layers.setTrackVector(v); }));
    }));
    column->addWidget(section(MapLayerController::airspace, QStringLiteral("AIRSPACE"), [this](QVBoxLayout* r) { addAirspace(r); }));
    column->addWidget(section(MapLayerController::map, QStringLiteral("MAP"), [this](QVBoxLayout* r) { addMap(r); }));
    column->addStretch(1);
    for (auto* slider : content->findChildren<OverlayOpacitySlider*>()) {
        watchSlider(slider);
    }
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scrollY);
    updateGeometry();
}

QSize MapLayersPanel::sizeHint() const
{
    const QWidget* content = m_scroll->widget();
    const int height = content ? content->sizeHint().height() : 200;
    return {kWidth, height + 4};
}

QWidget* MapLayersPanel::section(int sectionIndex, const QString& title, const std::function<void(QVBoxLayout*)>& rows)
{
    const auto which = static_cast<MapLayerController::Section>(sectionIndex);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool expanded = m_layers.sectionExpanded(which);
    column->addWidget(new PanelSectionHeader(title, expanded, [this, which] { m_layers.toggleSection(which); }, box));
    if (expanded) {
        rows(column);
    }
    return box;
}

QWidget* MapLayersPanel::toggle(const QString& label, bool value, std::function<void(bool)> onChanged)
{
    return new LayerToggleRow(QStringLiteral("overlay_toggle_") + label, label, value, std::move(onChanged));
}

QWidget* MapLayersPanel::statusRow(const QString& label, const QString& layerId, LayerHealth health,
    std::optional<QDateTime> lastUpdated, std::optional<qint64> staleAfterMs, std::function<void()> onRetry)
{
    LayerStatus status;
    status.label = label;
    status.layerId = layerId;
    status.health = health;
    status.lastUpdated = std::move(lastUpdated);
    status.staleAfterMs = staleAfterMs;
    status.onRetry = std::move(onRetry);
    return new LayerStatusLine(status, m_clock);
}

void MapLayersPanel::addWeather(QVBoxLayout* r)
{
    const MapLayerSwitches& on = m_layers.switches();
    const MapHolderStates& holders = m_layers.holders();
    const int offset = holders.forecastOffsetMinutes;
    r->addWidget(toggle(QStringLiteral("Weather Radar"), on.showWeatherRadar, [this](bool v) { m_layers.setWeatherRadar(v); }));
    if (on.showWeatherRadar) {
        r->addWidget(statusRow(QStringLiteral("Weather Radar"), QStringLiteral("weather_radar"),
            m_layers.overlayHealth(QStringLiteral("weather_radar")), m_layers.fetchedAt(QStringLiteral("weather_radar")),
            1800 * kPanelSeconds, [this] { m_layers.retryOverlay(QStringLiteral("weather_radar")); }));
        if (offset != 0) {
            r->addWidget(new OverlayPanelNote(QStringLiteral("key_overlay_current_only_weather_radar"),
                QStringLiteral("current only — does not forecast"), QStringLiteral("schedule"), OverlayPanelNote::kAmber));
        }
    }
    const bool forecastRadar = m_layers.settings().forecastRadarOn;
    r->addWidget(toggle(QStringLiteral("Forecast Radar"), forecastRadar, [this](bool v) { m_layers.setForecastRadar(v); }));
    if (forecastRadar) {
        r->addWidget(statusRow(QStringLiteral("Forecast Radar"), QStringLiteral("forecast_radar"),
            m_layers.overlayHealth(QStringLiteral("forecast_radar")), m_layers.fetchedAt(QStringLiteral("forecast_radar")),
            3600 * kPanelSeconds, [this] { m_layers.retryOverlay(QStringLiteral("forecast_radar")); }));
        if (!holders.forecastRadarAvailable()) {
            r->addWidget(new OverlayPanelNote(QStringLiteral("key_overlay_forecast_limit_forecast_radar"),
                QStringLiteral("no forecast past +18h — layer hidden"), QStringLiteral("schedule"), OverlayPanelNote::kAmber));
        }
    }
    const bool convective = m_layers.settings().convectiveOn;
    r->addWidget(toggle(QStringLiteral("Convective"), convective, [this](bool v) { m_layers.setConvective(v); }));
    if (convective) {
        r->addWidget(statusRow(QStringLiteral("Convective"), QStringLiteral("convective"), m_layers.convectiveHealth(),
            holders.outlookUpdated, 3600 * kPanelSeconds, [this] { m_layers.retryConvective(); }));
        if (holders.outlookStatus == MapHolderStatus::loaded && !holders.selectedConvectiveHasAreas) {
            r->addWidget(new OverlayPanelNote(QStringLiteral("key_convective_no_risk"),
                QStringLiteral("no risk areas (") + holders.convectiveDayLabel() + QLatin1Char(')'),
                QStringLiteral("check_circle_outline"), OverlayPanelNote::kGrey));
        }
    }
    WeatherOverlaysPanelSection::Lookups lookups;
    lookups.isOn = [this](const QString& id) { return m_layers.settings().overlayOn(id); };
    lookups.opacity = [this](const QString& id) -> std::optional<double> {
        const auto& map = m_layers.settings().overlayOpacity;
        const auto it = map.constFind(id);
        return it == map.cend() ? std::nullopt : std::optional<double>(*it);
    };
    lookups.health = [this](const QString& id) { return m_layers.overlayHealth(id); };
    lookups.fetchedAt = [this](const QString& id) { return m_layers.fetchedAt(id); };
    WeatherOverlaysPanelSection::Callbacks callbacks;
    callbacks.toggle = [this](const QString& id, bool v) { m_layers.toggleOverlay(id, v); };
    callbacks.opacityChanged = [this](const QString& id, double v) { m_layers.setOverlayOpacity(id, v); };
    callbacks.opacityChangeEnd = [this](const QString& id, double) { m_layers.saveOverlayOpacity(id); };
    callbacks.retry = [this](const QString& id) { m_layers.retryOverlay(id); };
    r->addWidget(new WeatherOverlaysPanelSection(m_layers.overlays(), lookups, callbacks, offset, m_layers.outsideConus(), m_clock));
    addWindSection(r);
}

void MapLayersPanel::addWindSection(QVBoxLayout* r)
{
    const auto& overlays = m_layers.overlays();
    const auto wind = std::find_if(overlays.begin(), overlays.end(), [](const MapOverlayInfo& o) { return o.id == QStringLiteral("wind"); });
    if (wind == overlays.end()) {
        return; // the animated wind overlay is not registered
    }
    const QString id = QStringLiteral("wind");
    WindOverlayPanelInputs in;
    in.enabled = m_layers.settings().overlayOn(id);
    in.level = m_layers.settings().windLevel;
    in.opacity = m_layers.settings().overlayOpacity.value(id, wind->defaultOpacity);
    in.health = m_layers.windHealth();
    if (m_layers.windGrid()) {
        in.validTime = m_layers.windGrid()->validTime;
    }
    in.outsideCoverage = m_layers.outsideConus();
    in.onToggle = [this](bool v) { m_layers.toggleWind(v); };
    in.onLevelChanged = [this](WindLevel level) { m_layers.setWindLevel(level); };
    in.onOpacityChanged = [this, id](double v) { m_layers.setOverlayOpacity(id, v); };
    in.onOpacityChangeEnd = [this, id](double) { m_layers.saveOverlayOpacity(id); };
    in.onRetry = [this] { m_layers.retryWind(); };
    r->addWidget(new WindOverlayPanelSection(std::move(in), m_clock));
}

void MapLayersPanel::addReports(QVBoxLayout* r)
{
    const MapLayerSettings& s = m_layers.settings();
    const MapHolderStates& holders = m_layers.holders();
    r->addWidget(toggle(QStringLiteral("METAR Overlay"), s.metarOverlayType.has_value(), [this](bool v) { m_layers.setMetarOverlay(v); }));
    if (s.metarOverlayType) {
        r->addWidget(statusRow(QStringLiteral("METARs"), QStringLiteral("metar"), m_layers.metarHealth(), holders.metarsUpdated,
            3600 * kPanelSeconds, [this] { m_layers.retryMetarOverlay(); }));
        auto* chips = new QWidget;
        auto* grid = new QVBoxLayout(chips);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        std::vector<QPushButton*> buttons;
        for (MetarOverlayType type : enumValues<MetarOverlayType>()) {
            auto* chip = new QPushButton(enumLabel(type));
            chip->setObjectName(QStringLiteral("metar_chip_") + enumName(type));
            const bool selected = type == *s.metarOverlayType;
            chip->setStyleSheet(selected ? QStringLiteral("QPushButton { background: #2563EB; color: white; font-weight: 600;"
                                                          " border: none; border-radius: 8px; padding: 2px 5px; font-size: 10px; }")
                                         : QStringLiteral("QPushButton { background: #1E293B; color: #94A3B8; border: none;"
                                                          " border-radius: 8px; padding: 2px 6px; font-size: 10px; }"));
            chip->setCursor(Qt::PointingHandCursor);
            connect(chip, &QPushButton::clicked, this, [this, type] { m_layers.chooseMetarType(type); });
            buttons.push_back(chip);
        }
        // The five chips wrap: three, then two.
        grid->addWidget(panelChipRow(chips, {buttons[0], buttons[1], buttons[2]}));
        grid->addWidget(panelChipRow(chips, {buttons[3], buttons[4]}));
        r->addWidget(chips);
    }
    const MapLayerSwitches& on = s.switches;
    r->addWidget(toggle(QStringLiteral("SIGMETs/AIRMETs"), on.showSigmets, [this](bool v) { m_layers.setSigmets(v); }));
    if (on.showSigmets) {
        r->addWidget(statusRow(QStringLiteral("SIGMETs"), QStringLiteral("sigmet"), m_layers.sigmetHealth(), holders.sigmetsUpdated,
            3600 * kPanelSeconds, [this] { m_layers.retrySigmets(); }));
        auto* slider = new OverlayOpacitySlider(on.sigmetOpacity, [this](double v) { m_layers.setSigmetOpacity(v); },
            [this](double) { m_layers.saveSigmetOpacity(); }, true);
        slider->setObjectName(QStringLiteral("key_sigmet_opacity"));
        r->addWidget(slider);
    }
    r->addWidget(toggle(QStringLiteral("PIREPs"), on.showPireps, [this](bool v) { m_layers.setPireps(v); }));
    if (on.showPireps) {
        r->addWidget(statusRow(QStringLiteral("PIREPs"), QStringLiteral("pirep"), m_layers.pirepHealth(), holders.pirepsUpdated,
            3600 * kPanelSeconds, [this] { m_layers.loadPirepsForVisibleArea(); }));
    }
}

void MapLayersPanel::addTraffic(QVBoxLayout* r)
{
    const MapLayerSwitches& on = m_layers.switches();
    const MapHolderStates& holders = m_layers.holders();
    r->addWidget(toggle(QStringLiteral("Traffic"), on.showTraffic, [this](bool v) { m_layers.setTraffic(v); }));
    auto* radar = new LayerToggleRow(QStringLiteral("key_layer_adsb_radar"), QStringLiteral("ADS-B Radar"), on.showAdsbRadar,
        [this](bool v) { m_layers.setAdsbRadar(v); });
    r->addWidget(radar);
    if (!on.showAdsbRadar) {
        return;
    }
    if (!holders.receiverConnected) {
        r->addWidget(new OverlayPanelNote(QStringLiteral("key_layer_noreceiver_adsb_radar"), QStringLiteral("no receiver"),
            QStringLiteral("portable_wifi_off"), OverlayPanelNote::kGrey));
        if (!holders.radarHasBlocks) {
            return;
        }
    }
    r->addWidget(statusRow(QStringLiteral("ADS-B radar"), QStringLiteral("adsb_radar"),
        holders.radarNewestReceipt ? LayerHealth::ok : LayerHealth::loading,
        holders.radarOldestPainted ? holders.radarOldestPainted : holders.radarNewestReceipt, 600 * kPanelSeconds, nullptr));
}

void MapLayersPanel::addAirspace(QVBoxLayout* r)
{
    const MapLayerSwitches& on = m_layers.switches();
    r->addWidget(toggle(QStringLiteral("TFRs"), on.showTfrs, [this](bool v) { m_layers.setTfrs(v); }));
    if (on.showTfrs) {
        r->addWidget(statusRow(QStringLiteral("TFRs"), QStringLiteral("tfr"), m_layers.tfrHealth(), m_layers.holders().tfrsUpdated,
            1800 * kPanelSeconds, [this] { m_layers.retryTfrs(); }));
    }
    r->addWidget(toggle(QStringLiteral("Airspace"), on.showAirspace, [this](bool v) { m_layers.setAirspace(v); }));
    r->addWidget(toggle(QStringLiteral("SUA"), on.showSua, [this](bool v) { m_layers.setSua(v); }));
    r->addWidget(toggle(QStringLiteral("Obstacles"), on.showObstacles, [this](bool v) { m_layers.setObstacles(v); }));
    if (on.showObstacles) {
        r->addWidget(toggle(QStringLiteral("Hide cleared obstacles"), on.declutterObstacles,
            [this](bool v) { m_layers.setDeclutterObstacles(v); }));
        r->addWidget(obstacleLegend());
    }
}

// What the obstacle colours mean: the aircraft's clearance over each top.
QWidget* MapLayersPanel::obstacleLegend()
{
    auto* legend = new QWidget;
    legend->setObjectName(QStringLiteral("key_layer_obstacle_legend"));
    auto* flow = new FlowLayout(12, 4, legend);
    flow->setContentsMargins(12, 0, 12, 6);
    const std::pair<ObstacleThreat, const char*> entries[] = {{ObstacleThreat::critical, "under 100 ft clearance"},
        {ObstacleThreat::caution, "under 1,000 ft"}, {ObstacleThreat::clear, "clear, or altitude unknown"}};
    for (const auto& [threat, text] : entries) {
        auto* entry = new QWidget;
        entry->setObjectName(QStringLiteral("key_layer_obstacle_legend_entry"));
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto* dot = new QLabel;
        dot->setFixedSize(8, 8);
        const QColor color = QColor::fromRgba(obstacleThreatColor(threat));
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(color.name()));
        auto* label = new QLabel(QString::fromUtf8(text));
        label->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px;"));
        row->addWidget(dot);
        row->addWidget(label);
        flow->addWidget(entry);
    }
    return legend;
}

void MapLayersPanel::addMap(QVBoxLayout* r)
{
    const MapLayerSwitches& on = m_layers.switches();
    r->addWidget(toggle(QStringLiteral("Terrain"), on.showTerrain, [this](bool v) { m_layers.setTerrain(v); }));
    r->addWidget(toggle(QStringLiteral("Info Boxes"), on.showInfoBoxes, [this](bool v) { m_layers.setInfoBoxes(v); }));
    r->addWidget(toggle(QStringLiteral("My Waypoints"), on.showUserWaypoints, [this](bool v) { m_layers.setUserWaypoints(v); }));
    r->addWidget(toggle(QStringLiteral("Fuel Prices"), on.showFuelPrices, [this](bool v) { m_layers.setFuelPrices(v); }));
    if (!on.showFuelPrices) {
        return;
    }
    r->addWidget(statusRow(QStringLiteral("Fuel Prices"), QStringLiteral("fuel"), m_layers.fuelPricesHealth(), std::nullopt,
        std::nullopt, [this] { m_layers.loadFuelPriceOverlay(); }));
    std::vector<QPushButton*> chips;
    for (const QString& fuel : {QStringLiteral("100LL"), QStringLiteral("JET-A")}) {
        auto* chip = new QPushButton(fuel);
        chip->setObjectName(QStringLiteral("fuel_chip_") + fuel);
        chip->setCursor(Qt::PointingHandCursor);
        const bool selected = fuel == m_layers.settings().fuelPriceType;
        chip->setStyleSheet(selected ? QStringLiteral("QPushButton { background: rgba(74,222,128,51); color: #4ADE80; font-weight: 600;"
                                                      " border: 1px solid #4ADE80; border-radius: 8px; padding: 2px 8px; font-size: 11px; }")
                                     : QStringLiteral("QPushButton { background: transparent; color: #94A3B8; border: 1px solid #475569;"
                                                      " border-radius: 8px; padding: 2px 8px; font-size: 11px; }"));
        connect(chip, &QPushButton::clicked, this, [this, fuel] { m_layers.chooseFuelType(fuel); });
        chips.push_back(chip);
    }
    r->addWidget(panelChipRow(nullptr, chips));
}

} // namespace qm
