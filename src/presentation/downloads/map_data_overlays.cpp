#include "presentation/downloads/map_data_overlays.h"

#include "core/log/app_logger.h"
#include "presentation/common/holder_scope.h"
#include "presentation/downloads/background_download_indicator.h"
#include "presentation/downloads/data_bloc.h"
#include "presentation/downloads/map_aviation_data_cta.h"
#include "presentation/map/map_chart_controller.h"
#include "presentation/map/map_chrome.h"
#include "presentation/map/map_screen.h"

#include <QEvent>

#include <algorithm>
#include <optional>
#include <vector>

#include <utility>

namespace qm {
namespace {

void mapLog(const QString& message) { AppLogger::debug(QStringLiteral("MapScreen"), message); }

// The chart catalogue's id of a chart download.
QString chartIdOfDownload(DownloadType type)
{
    switch (type) {
    case DownloadType::ifrLowCharts:
        return QStringLiteral("ifr_low");
    case DownloadType::ifrHighCharts:
        return QStringLiteral("ifr_high");
    default:
        return QStringLiteral("vfr_sectionals");
    }
}

} // namespace

MapDataOverlays::MapDataOverlays(MapScreen& map)
    : QObject(&map), m_map(&map), m_indicator(new BackgroundDownloadIndicator(&map)), m_cta(new MapAviationDataCta(&map))
{
    connect(m_indicator, &BackgroundDownloadIndicator::placementChanged, this, &MapDataOverlays::place);
    connect(m_cta, &MapAviationDataCta::placementChanged, this, &MapDataOverlays::place);
    connect(&map, &MapScreen::chromePlaced, this, &MapDataOverlays::place);
    connect(&map, &MapScreen::marksMoved, this, [this] {
        if (m_cta->isVisible()) {
            placeCta();
        }
    });
    map.installEventFilter(this);
    tryAttach();
}

void MapDataOverlays::tryAttach()
{
    if (m_bloc) {
        return;
    }
    m_bloc = HolderScope::find<DataBloc>(m_map);
    if (!m_bloc) {
        return;
    }
    m_pending = m_bloc->state().chartUpdatePending;
    m_download = m_bloc->state().currentDownload;
    connect(m_bloc, &DataBloc::stateChanged, this, &MapDataOverlays::onState);
    m_indicator->attach(m_bloc);
    m_cta->attach(m_bloc);
    if (m_pending) {
        onState();
    }
}

bool MapDataOverlays::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_map) {
        if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
            tryAttach();
        }
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            place();
        }
    }
    return QObject::eventFilter(watched, event);
}

void MapDataOverlays::onState()
{
    if (!m_bloc) {
        return;
    }
    const DataState& state = m_bloc->state();
    const bool pending = state.chartUpdatePending;
    const bool wasPending = m_pending;
    const DownloadType lastDownload = std::exchange(m_download, state.currentDownload);
    // Set before anything is asked: the holder may answer and emit again inside the release.
    m_pending = pending;
    if (pending && !wasPending) {
        // Let go of every chart file, then tell the holder it may replace them.
        mapLog(QStringLiteral("Chart update pending — releasing providers"));
        QPointer<DataBloc> bloc = m_bloc;
        m_map->charts().release([bloc] {
            if (bloc) {
                bloc->add(ChartProvidersReleased{});
            }
        });
        return;
    }
    if (!pending && wasPending) {
        // The files were let go: they are opened again whether or not a new one came.
        mapLog(state.status == DataStatus::success ? QStringLiteral("Chart update complete — reloading charts")
                                                   : QStringLiteral("Chart update ended without a new file — reopening charts"));
        m_map->charts().refresh();
        return;
    }
    const bool chartDownloadEnded = (lastDownload == DownloadType::vfrCharts || lastDownload == DownloadType::ifrLowCharts ||
                                     lastDownload == DownloadType::ifrHighCharts) &&
                                    state.currentDownload == DownloadType::none;
    if (chartDownloadEnded && state.status == DataStatus::success && !pending) {
        mapLog(QStringLiteral("First-time chart download complete — checking for new charts"));
        m_map->charts().checkForNewCharts();
        m_map->charts().adoptInstalledChart(chartIdOfDownload(lastDownload));
    }
}

void MapDataOverlays::place()
{
    const QRect area = m_map->rect();
    if (m_indicator->isVisible()) {
        const QSize size = m_indicator->sizeHint();
        m_indicator->setGeometry(area.right() - BackgroundDownloadIndicator::kRightOffset - size.width() + 1,
                                 area.bottom() - BackgroundDownloadIndicator::kBottomOffset - size.height() + 1, size.width(), size.height());
        m_indicator->raise();
    }
    if (m_cta->isVisible()) {
        placeCta();
    }
    // The map's "No chart installed" card gives way to the "Get started" card.
    m_map->placeNoChartNote();
}

void MapDataOverlays::placeCta()
{
    // Centred on the open ground, never under the strip, a route panel or the map buttons, and
    // never over the own aircraft (at the centre while the map follows it) or a target: of the
    // places up and down the open ground, then at its sides, the nearest to the centre that
    // covers none of them.
    constexpr int kEdge = MapChrome::kEdge;
    const QRect area = m_map->rect();
    const QRect open = m_map->openArea();
    const int buttons = area.width() - kEdge - MapChrome::kButtonSize - 8;
    const int width = std::min(MapAviationDataCta::kWidth, std::max(0, buttons - kEdge));
    const int height = m_cta->hasHeightForWidth() ? m_cta->heightForWidth(width) : m_cta->sizeHint().height();
    const int top = open.top() + 8;
    const int bottom = std::max(top, open.bottom() + 1 - 8 - height);
    const int centreY = std::clamp(open.center().y() - height / 2, top, bottom);
    const int centreX = std::clamp(area.center().x() - width / 2, kEdge, std::max(kEdge, buttons - width));
    const std::vector<QPointF> marks = MapChrome::markPoints(*m_map->mapView(), m_map->inputs());
    std::vector<QRect> places;
    for (const int x : {centreX, kEdge, std::max(kEdge, buttons - width)}) {
        places.emplace_back(x, centreY, width, height);
        for (int step = 4; centreY - step >= top || centreY + step <= bottom; step += 4) {
            if (centreY - step >= top) {
                places.emplace_back(x, centreY - step, width, height);
            }
            if (centreY + step <= bottom) {
                places.emplace_back(x, centreY + step, width, height);
            }
        }
    }
    const auto firstClearOf = [&](const std::vector<QPointF>& kept) -> std::optional<QRect> {
        const auto found = std::find_if(places.begin(), places.end(), [&](const QRect& p) { return MapChrome::clearOfMarks(p, kept); });
        return found == places.end() ? std::nullopt : std::optional<QRect>(*found);
    };
    // Crowded ground: at least the own aircraft stays in sight.
    std::optional<QRect> chosen = firstClearOf(marks);
    if (!chosen && !marks.empty() && m_map->inputs().location.position) {
        chosen = firstClearOf({marks.front()});
    }
    const QRect place = chosen.value_or(places.front());
    if (m_cta->geometry() != place) {
        m_cta->setGeometry(place);
    }
    m_cta->raise();
}

} // namespace qm
