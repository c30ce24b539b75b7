#include "presentation/route/preview_map.h"

#include "core/utils/lat_lng_bounds.h"
#include "platform/map/map_camera.h"
#include "platform/map/map_gestures.h"
#include "platform/map/map_view.h"
#include "platform/map/marker_layer.h"
#include "platform/map/polyline_layer.h"
#include "presentation/common/street_map_layer.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr double kPreviewPadding = 28.0;

// The lines of a preview in the map's coordinates, drawn above the street map.
class PreviewLinesLayer : public MapLayer {
public:
    PreviewLinesLayer(std::vector<PreviewMapLine> lines, std::vector<LatLng> markers)
        : MapLayer(QStringLiteral("preview_lines")), m_lines(std::move(lines)), m_markers(std::move(markers))
    {
    }
    void paint(QPainter& painter, const MapPaintContext& context) const override
    {
        paintLines(painter, m_lines, m_markers, [&](LatLng p) { return context.camera.latLngToLocal(p); });
    }
    template <typename Project>
    static void paintLines(QPainter& painter, const std::vector<PreviewMapLine>& lines, const std::vector<LatLng>& markers, Project project)
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        for (const PreviewMapLine& line : lines) {
            if (line.points.size() < 2) {
                continue;
            }
            QPainterPath path(project(line.points.front()));
            for (std::size_t i = 1; i < line.points.size(); ++i) {
                path.lineTo(project(line.points[i]));
            }
            painter.setBrush(Qt::NoBrush);
            if (line.dashed) {
                QPen pen(line.color, 2, Qt::CustomDashLine, Qt::RoundCap, Qt::RoundJoin);
                pen.setDashPattern({4.0, 2.0}); // 8 and 4 px at width 2
                painter.setPen(pen);
                painter.drawPath(path);
            } else {
                painter.setPen(QPen(QColor(0x70, 0x1A, 0x75), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.drawPath(path);
                painter.setPen(QPen(line.color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.drawPath(path);
            }
        }
        for (const LatLng& marker : markers) {
            painter.setPen(QPen(Qt::white, 1.5));
            painter.setBrush(QColor(0xE8, 0x79, 0xF9));
            painter.drawEllipse(project(marker), 4, 4);
        }
        painter.restore();
    }

private:
    std::vector<PreviewMapLine> m_lines;
    std::vector<LatLng> m_markers;
};

} // namespace

std::vector<LatLng> PreviewMap::allPositions(const std::vector<PreviewMapLine>& lines, const std::vector<LatLng>& markers)
{
    std::vector<LatLng> out;
    for (const PreviewMapLine& line : lines) {
        out.insert(out.end(), line.points.begin(), line.points.end());
    }
    out.insert(out.end(), markers.begin(), markers.end());
    return out;
}

PreviewMap::PreviewMap(std::vector<PreviewMapLine> lines, std::vector<LatLng> markers, int height, PreviewMapTiles tiles, QWidget* parent)
    : QWidget(parent), m_lines(std::move(lines)), m_markers(std::move(markers))
{
    setObjectName(QStringLiteral("preview_map"));
    m_positions = allPositions(m_lines, m_markers);
    m_plottable = m_positions.size() >= 2;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (!m_plottable) {
        auto* none = new QLabel(QStringLiteral("No plottable fixes to draw"));
        none->setObjectName(QStringLiteral("preview_map_empty"));
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px;"));
        none->setMinimumHeight(48);
        column->addWidget(none);
        return;
    }
    setFixedHeight(height);
    if (tiles.network && tiles.cache && tiles.clock && tiles.endpoints) {
        m_map = new MapView(*tiles.network, *tiles.cache, *tiles.clock, this);
        m_map->setGestures(MapGestureSets::none());
        m_map->setLayers({streetMapLayer(*tiles.endpoints), std::make_shared<PreviewLinesLayer>(m_lines, m_markers)});
        column->addWidget(m_map);
        connect(m_map, &MapView::mapReady, this, &PreviewMap::fit);
    }
}

void PreviewMap::fit()
{
    if (m_map && m_plottable) {
        // Refused (false) until the view has been laid out; mapReady fits again.
        m_map->fitBounds(LatLngBounds::fromPoints(m_positions), QMarginsF(kPreviewPadding, kPreviewPadding, kPreviewPadding, kPreviewPadding));
    }
}

void PreviewMap::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fit();
}

void PreviewMap::paintEvent(QPaintEvent*)
{
    if (!m_plottable) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 10, 10);
    painter.setClipPath(clip);
    if (m_map) {
        return;
    }
    // No tiles: the lines on the dark map colour, on a camera fitted here.
    painter.fillRect(rect(), QColor(0x1E, 0x29, 0x3B));
    const MapCamera camera = MapCamera::fit(LatLngBounds::fromPoints(m_positions),
                                            QMarginsF(kPreviewPadding, kPreviewPadding, kPreviewPadding, kPreviewPadding), QSizeF(size()), 0,
                                            1, 16);
    PreviewLinesLayer::paintLines(painter, m_lines, m_markers, [&](LatLng p) { return camera.latLngToScreen(p); });
}

} // namespace qm
