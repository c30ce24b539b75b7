#include "presentation/map/map_chrome.h"

#include "platform/map/map_view.h"
#include "presentation/common/app_router.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/map/chart_selector.h"
#include "presentation/map/flight_recording_indicator.h"
#include "presentation/map/map_layer_error_indicator.h"
#include "presentation/map/map_layers_panel.h"
#include "presentation/map/map_status_bar.h"
#include "presentation/map/no_chart_note.h"
#include "presentation/navigation/navigation_info_bar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {
namespace {

// The gradient behind the info bar, so it fades into the map.
class InfoBarArea : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(15, 23, 42, 242));
        gradient.setColorAt(1, Qt::transparent);
        painter.fillRect(rect(), gradient);
    }
};

// Catches every click while charts load, so the map cannot be used under the veil.
class LoadingVeil : public QWidget {
public:
    explicit LoadingVeil(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("map_loading_veil"));
        auto* layout = new QVBoxLayout(this);
        auto* spinner = new CircularProgressIndicator(QColor::fromRgba(0xFF60A5FA), this);
        spinner->setFixedSize(40, 40);
        layout->addWidget(spinner, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 138)); }
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void wheelEvent(QWheelEvent*) override {}
};

// A transparent layer under an open panel: a click on it closes the panel.
class PanelCatcher : public QWidget {
public:
    PanelCatcher(QWidget* parent, std::function<void()> close) : QWidget(parent), m_close(std::move(close))
    {
        setObjectName(QStringLiteral("map_panel_catcher"));
    }

protected:
    void mousePressEvent(QMouseEvent*) override { m_close(); }

private:
    std::function<void()> m_close;
};

QToolButton* mapControlButton(QWidget* parent, const QString& objectName, const QString& tooltip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setFixedSize(MapChrome::kButtonSize, MapChrome::kButtonSize);
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void styleMapControlButton(QToolButton* button, const QString& icon, bool active, QRgb iconColor = 0xFFCBD5E1)
{
    button->setIcon(MaterialIcons::icon(icon, active ? QColor(Qt::white) : QColor::fromRgba(iconColor)));
    button->setStyleSheet(active ? QStringLiteral("QToolButton { background: #2563EB; border: 1px solid #3B82F6;"
                                                  " border-radius: 10px; }")
                                 : QStringLiteral("QToolButton { background: rgba(30,41,59,230);"
                                                  " border: 1px solid rgba(51,65,85,128); border-radius: 10px; }"
                                                  "QToolButton:hover { background: rgba(51,65,85,230); }"));
    button->setProperty("active", active);
}

} // namespace

MapChrome::MapChrome(QWidget& screen, MapView& map, const MapLayerInputs& inputs, MapLayerController& layers, Clock& clock,
    Hooks hooks)
    : m_screen(screen), m_map(map), m_inputs(inputs), m_hooks(std::move(hooks))
{
    m_infoBarArea = new InfoBarArea(&m_screen);
    m_infoBarArea->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_infoBarArea->hide();
    // The figures scroll sideways when the window is too narrow for them.
    m_infoScroll = new QScrollArea(&m_screen);
    m_infoScroll->setObjectName(QStringLiteral("map_info_bar_scroll"));
    m_infoScroll->setFrameShape(QFrame::NoFrame);
    m_infoScroll->setWidgetResizable(false);
    m_infoScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_infoScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_infoScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                                               "QScrollBar:horizontal { height: 6px; background: transparent; }"
                                               "QScrollBar::handle:horizontal { background: #475569; border-radius: 3px; }"
                                               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"));
    m_infoScroll->viewport()->setAutoFillBackground(false);
    m_infoBar = new NavigationInfoBar;
    m_infoScroll->setWidget(m_infoBar);
    m_infoScroll->hide();

    // The column scrolls when the window leaves it too little room (a tall route panel above it).
    m_controlsScroll = new QScrollArea(&m_screen);
    m_controlsScroll->setObjectName(QStringLiteral("map_controls_scroll"));
    m_controlsScroll->setFrameShape(QFrame::NoFrame);
    m_controlsScroll->setWidgetResizable(true);
    m_controlsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_controlsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_controlsScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_controlsScroll->viewport()->setAutoFillBackground(false);
    m_controls = new QWidget;
    m_controls->setObjectName(QStringLiteral("map_controls"));
    auto* column = new QVBoxLayout(m_controls);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_searchButton = mapControlButton(m_controls, QStringLiteral("map_search_button"), QStringLiteral("Search"));
    m_chartsButton = mapControlButton(m_controls, QStringLiteral("map_charts_button"), QStringLiteral("Charts"));
    m_layersButton = mapControlButton(m_controls, QStringLiteral("key_map_layers_button"), QStringLiteral("Layers"));
    m_followButton = mapControlButton(m_controls, QStringLiteral("map_follow_button"), QStringLiteral("Follow aircraft"));
    m_orientationButton = mapControlButton(m_controls, QStringLiteral("map_orientation_button"), QStringLiteral("Map orientation"));
    for (QToolButton* button : {m_searchButton, m_chartsButton, m_layersButton, m_followButton, m_orientationButton}) {
        column->addWidget(button);
    }
    m_controlsScroll->setWidget(m_controls);
    // Shown once a search is offered (offerSearch).
    m_searchButton->hide();

    m_errorChip = new MapLayerErrorIndicator(&m_screen);

    m_recording = new FlightRecordingIndicator(clock, &m_screen);

    m_panelCatcher = new PanelCatcher(&m_screen, [this] { m_hooks.closePanels(); });
    m_panelCatcher->hide();
    m_chartSelector = new ChartSelector(&m_screen);
    m_chartSelector->hide();

    m_layersPanel = new MapLayersPanel(layers, clock, &m_screen);
    m_layersPanel->hide();

    m_noChart = new NoChartNote(&m_screen);
    QObject::connect(m_noChart, &NoChartNote::openDataManagement, &m_screen, [screen = &m_screen] {
        if (AppRouter* router = AppRouter::of(screen)) {
            router->push(QStringLiteral("/settings/data"));
        }
    });

    m_veil = new LoadingVeil(&m_screen);
}

void MapChrome::addStatusBar(SyncBloc* sync)
{
    m_statusBar = new MapStatusBar(sync, &m_screen);
    m_statusBar->show();
}

void MapChrome::dropLayersPanel()
{
    delete m_layersPanel;
    m_layersPanel = nullptr;
}

void MapChrome::setInfoBar(const std::optional<InfoBarContent>& content)
{
    m_infoBarShown = content.has_value();
    m_infoScroll->setVisible(m_infoBarShown);
    if (content) {
        m_infoBar->setContent(*content);
    }
    place();
}

void MapChrome::setPanels(bool chartsOpen, bool layersOpen, bool loading)
{
    m_chartSelector->setVisible(chartsOpen);
    if (m_layersPanel) {
        m_layersPanel->setVisible(layersOpen);
    }
    m_panelCatcher->setVisible(chartsOpen || layersOpen);
    m_veil->setVisible(loading);
}

QRect MapChrome::openArea() const
{
    return QRect(0, m_top, m_screen.width(), std::max(0, m_screen.height() - clearance() - m_top));
}

int MapChrome::clearance() const
{
    const int bar = m_statusBar && m_statusBar->height() > 0 ? m_statusBar->sizeHint().height() : 40;
    return kEdge + bar + kEdge;
}

void MapChrome::setButtons(const MapButtonLook& look)
{
    styleMapControlButton(m_chartsButton, QStringLiteral("map"), look.chartsOpen);
    styleMapControlButton(m_layersButton, QStringLiteral("layers"), look.layersOpen);
    styleMapControlButton(m_searchButton, QStringLiteral("search"), false);
    styleMapControlButton(m_followButton, look.following ? QStringLiteral("gps_fixed") : QStringLiteral("my_location"),
        look.following, look.fix ? 0xFF4ADE80 : 0xFF64748B);
    QRgb orientationColor = 0xFF94A3B8;
    if (look.orientation == MapOrientation::trackUp) {
        orientationColor = 0xFF60A5FA;
    } else if (look.orientation == MapOrientation::free) {
        orientationColor = look.rotation && *look.rotation != 0.0 ? 0xFFFBBF24 : 0xFF94A3B8;
    }
    styleMapControlButton(m_orientationButton,
        look.orientation == MapOrientation::free ? QStringLiteral("explore") : QStringLiteral("navigation"), false,
        orientationColor);
    m_orientationButton->setProperty("orientation", static_cast<int>(look.orientation));
}

std::vector<QPointF> MapChrome::markPoints(const MapView& map, const MapLayerInputs& inputs)
{
    std::vector<QPointF> marks;
    if (const std::optional<MapCamera> camera = map.camera()) {
        if (inputs.location.position) {
            marks.push_back(camera->latLngToScreen(*inputs.location.position));
        }
        for (const Traffic& target : inputs.traffic.interpolatedActiveTraffic) {
            marks.push_back(camera->latLngToScreen(target.position));
        }
    }
    return marks;
}

bool MapChrome::clearOfMarks(const QRect& place, const std::vector<QPointF>& marks)
{
    // A marker with its tag is about 40 px across.
    const QRectF guard = QRectF(place).adjusted(-24, -30, 24, 30);
    return std::none_of(marks.begin(), marks.end(), [&](const QPointF& p) { return guard.contains(p); });
}

void MapChrome::placeErrorChip()
{
    if (!m_errorChip || !m_errorChip->isVisible()) {
        return;
    }
    const int w = m_screen.width();
    const int h = m_screen.height();
    const QSize size = m_errorChip->sizeHint();
    // The chip never hides the own aircraft or a target: of the places it may take (beside the
    // buttons, under the top bar, over the status bar) the first that covers neither.
    const std::vector<QPointF> kept = markPoints(m_map, m_inputs);
    const int bottom = h - clearance() - size.height();
    const QRect places[] = {
        {w - 60 - size.width(), (h - size.height()) / 2, size.width(), size.height()},
        {kEdge, m_top, size.width(), size.height()},
        {kEdge, bottom, size.width(), size.height()},
        {(w - size.width()) / 2, bottom, size.width(), size.height()},
        {kEdge, (h - size.height()) / 2, size.width(), size.height()},
    };
    QRect chosen = places[0];
    for (const QRect& place : places) {
        if (clearOfMarks(place, kept)) {
            chosen = place;
            break;
        }
    }
    if (m_errorChip->geometry() != chosen) {
        m_errorChip->setGeometry(chosen);
    }
    m_errorChip->raise();
}

void MapChrome::place()
{
    const int w = m_screen.width();
    const int h = m_screen.height();
    const QRect rect = m_screen.rect();
    m_map.setGeometry(rect);
    if (m_veil) {
        m_veil->setGeometry(rect);
    }
    if (m_panelCatcher) {
        m_panelCatcher->setGeometry(rect);
    }
    int top = kEdge;
    // Route planning's panel carries the info boxes right below it; the top bar goes.
    const bool panelShown = m_routePanel && m_routePanel->isVisible();
    // The flight recording chip keeps the top right corner beside the bar while the bar fits on
    // one row; a bar that must wrap takes the whole width and the chip goes below it.
    const bool recording = m_recording && m_recording->isVisible();
    int infoBarWidth = std::max(0, panelShown ? m_routePanel->width() : w - 2 * kEdge);
    bool recordingBelowBar = false;
    if (recording && !panelShown) {
        const int beside = std::max(0, w - kEdge - m_recording->sizeHint().width() - 16);
        recordingBelowBar = m_infoBarShown && m_infoBar->heightForWidth(beside) > m_infoBar->heightForWidth(infoBarWidth);
        if (!recordingBelowBar) {
            infoBarWidth = beside;
        }
    }
    // The bar wraps its figures onto as many rows as the width needs; the sideways scroll bar
    // is only room kept for a window narrower than one figure.
    const int infoBarHeight = m_infoBar->heightForWidth(infoBarWidth) + 8;
    // Sized here rather than by the scroll area, which would keep the height of one row.
    m_infoBar->resize(std::max(infoBarWidth, m_infoBar->minimumSizeHint().width()), infoBarHeight - 8);
    if (m_infoBarArea) {
        m_infoBarArea->setVisible(m_infoBarShown && !panelShown);
    }
    if (panelShown) {
        const QRect panel = m_routePanel->geometry();
        int below = panel.bottom() + 1;
        if (m_infoBarShown) {
            m_infoScroll->setGeometry(panel.left(), below + 8, panel.width(), infoBarHeight);
            below += 8 + infoBarHeight;
        }
        // Where the panel spans the window (taller than wide) the buttons start below it; a wide
        // window keeps their edge free of the panel.
        if (h >= w) {
            top = below + 8;
        }
    } else if (m_infoBarShown) {
        m_infoBarArea->setGeometry(0, 0, w, kEdge + infoBarHeight + 32);
        m_infoScroll->setGeometry(kEdge, kEdge, infoBarWidth, infoBarHeight);
        top = kEdge + infoBarHeight + 8;
        if (recordingBelowBar) {
            top += m_recording->sizeHint().height() + 8;
        }
    }
    if (m_statusBar) {
        const int barHeight = m_statusBar->sizeHint().height();
        m_statusBar->setGeometry(kEdge, h - kEdge - barHeight, std::max(0, w - 2 * kEdge), barHeight);
        m_statusBar->raise();
    }
    if (m_controlsScroll) {
        const QSize size = m_controls->sizeHint();
        const int bottom = h - clearance();
        const int y = std::max(top, top + (bottom - top - size.height()) / 2);
        // At least one button shows, scrolling to the others.
        const int height = std::max(kButtonSize, std::min(size.height(), bottom - y));
        m_controlsScroll->setGeometry(w - kEdge - size.width(), y, size.width(), height);
        m_controlsScroll->raise();
    }
    const bool moved = m_top != top;
    m_top = top;
    placeErrorChip();
    if (moved && m_hooks.placed) {
        m_hooks.placed();
    }
    if (m_recording && m_recording->isVisible()) {
        const QSize size = m_recording->sizeHint();
        const int y = recordingBelowBar ? kEdge + infoBarHeight : 8;
        m_recording->setGeometry(w - 8 - size.width(), y, size.width(), size.height());
        m_recording->raise();
    }
    if (m_infoBarArea) {
        m_infoBarArea->raise();
        if (panelShown) {
            // Over the panel's own drop shadow, under nothing else of the panel.
            m_routePanel->raise();
        }
        m_infoScroll->raise();
        if (m_recording && m_recording->isVisible()) {
            m_recording->raise();
        }
    }
    if (m_panelCatcher && m_panelCatcher->isVisible()) {
        m_panelCatcher->raise();
    }
    if (m_chartSelector && m_chartSelector->isVisible()) {
        const QSize size = m_chartSelector->sizeHint();
        m_chartSelector->setGeometry(w - 60 - ChartSelector::kWidth, top, ChartSelector::kWidth, size.height());
        m_chartSelector->raise();
    }
    if (m_layersPanel && m_layersPanel->isVisible()) {
        // Against the right edge, centred in the band between the top chrome and the bottom bar.
        const int bandTop = top + 52;
        const int band = std::max(120, h - bandTop - clearance());
        const int height = std::min(m_layersPanel->sizeHint().height(), band);
        m_layersPanel->setGeometry(w - 60 - MapLayersPanel::kWidth, bandTop + (band - height) / 2, MapLayersPanel::kWidth, height);
        m_layersPanel->raise();
    }
    placeNoChartNote();
    if (m_veil && m_veil->isVisible()) {
        m_veil->raise();
    }
}

void MapChrome::placeNoChartNote()
{
    if (!m_noChart) {
        return;
    }
    const bool wanted = m_hooks.noChartWanted && m_hooks.noChartWanted();
    m_noChart->setVisible(wanted);
    if (wanted) {
        // In the open ground, clear of the strip, the own aircraft and the route panel.
        const QRect open = openArea();
        int top = open.top();
        // A wide window leaves the buttons' edge free of the route panel, so the open ground's
        // top is not below the panel: the note goes under it and its strip.
        if (m_routePanel && m_routePanel->isVisible()) {
            top = std::max(top, m_routePanel->geometry().bottom() + 1);
            if (m_infoScroll && m_infoScroll->isVisible()) {
                top = std::max(top, m_infoScroll->geometry().bottom() + 1);
            }
        }
        // Low on the left, away from the own aircraft at the centre and a route drawn across it.
        const int height = m_noChart->sizeHint().height();
        const int width = std::min(NoChartNote::kWidth, std::max(0, open.width() - 24));
        const int y = std::max(top + 12, open.bottom() - 12 - height);
        m_noChart->setGeometry(open.left() + 12, y, width, height);
        m_noChart->raise();
    }
}

} // namespace qm
