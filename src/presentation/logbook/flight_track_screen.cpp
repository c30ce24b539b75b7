/*
 * Shows one flight's recorded track on a map and hands it on to GPX export or 3D replay. The
 * constructor parses the entry's track JSON once into two parallel forms: positions for the map,
 * and padded four-number points for the altitude check and the replay. What it builds next depends
 * on that result: no positions means a plain message and no map, and no altitudes means no replay
 * button. The camera is placed once, either straight after construction or when the map reports
 * ready. Export works from the entry's original JSON, not from the parsed points.
 */
#include "presentation/logbook/flight_track_screen.h"

#include "core/log/app_logger.h"
#include "core/utils/lat_lng_bounds.h"
#include "data/logbook/track_gpx_exporter.h"
#include "data/share/share_service.h"
#include "platform/map/map_view.h"
#include "platform/map/marker_layer.h"
#include "platform/map/polyline_layer.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/common/street_map_layer.h"
#include "presentation/logbook/flight_replay_args.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace qm {
namespace {

// QRgb is laid out as 0xAARRGGBB and these values go through QColor::fromRgba, which keeps the
// alpha. The leading FF makes them opaque; without it they would be drawn fully transparent.
constexpr QRgb kTrackMagenta = 0xFFD946EF;
constexpr QRgb kTrackStartGreen = 0xFF4ADE80;
constexpr QRgb kTrackEndAmber = 0xFFFBBF24;

// The button is made without a parent; adding it to the bar's layout gives it one, and with it an
// owner. The key becomes the object name.
QToolButton* trackBarButton(const QString& icon, const QString& tooltip, const QString& key)
{
    auto* button = new QToolButton;
    button->setIcon(MaterialIcons::icon(icon, QColor::fromRgba(AppTheme::title)));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setObjectName(key);
    return button;
}

double trackNumber(const QJsonValue& value)
{
    if (!value.isDouble()) {
        throw std::runtime_error("a point holds something other than a number");
    }
    return value.toDouble();
}

MapMarker trackEndMarker(const QString& id, const LatLng& at, QRgb colour, const QString& icon)
{
    MapMarker marker;
    marker.id = id;
    marker.position = at;
    marker.size = QSizeF(28, 28);
    // Captures by value because the map calls this long after trackEndMarker() has returned.
    marker.paint = [colour, icon](QPainter& p, const QSizeF& size) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(QColor::fromRgba(colour));
        // The 2-wide pen is centred on the outline, so the circle is inset by 1 on each side. For
        // the 28 x 28 marker the ellipse is 26 x 26 and its stroke reaches the marker's edge
        // without being cut off.
        p.drawEllipse(QRectF(QPointF(1, 1), size - QSizeF(2, 2)));
        p.setPen(Qt::white);
        p.setFont(MaterialIcons::font(14));
        p.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, MaterialIcons::glyph(icon));
    };
    return marker;
}

} // namespace

FlightTrackScreen::FlightTrackScreen(LogbookEntry entry, FlightTrackServices services, QWidget* parent)
    : QWidget(parent), m_entry(std::move(entry)), m_services(std::move(services))
{
    setObjectName(QStringLiteral("flight_track_screen"));
    // Has to come first: the point count in the subtitle, the replay button and the choice between
    // map and message all read its results.
    parseTrack();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("flight_track_app_bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#flight_track_app_bar { background: %1; }").arg(QColor::fromRgba(AppTheme::surface).name()));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 8, 6);
    auto* back = trackBarButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), QStringLiteral("key_flight_track_back"));
    connect(back, &QToolButton::clicked, this, [this] { popOrGo(this, QStringLiteral("/logbook")); });
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* title = new QLabel(m_entry.departure + QStringLiteral(" → ") + m_entry.destination);
    title->setObjectName(QStringLiteral("key_flight_track_title"));
    title->setFont(AppTheme::font(AppTheme::TextStyle::titleLarge));
    auto* subtitle = new QLabel(m_entry.dateFormatted() + QStringLiteral(" — ") + QString::number(m_entry.totalTime, 'f', 1) +
                                QStringLiteral("h — ") + QString::number(m_points.size()) + QStringLiteral(" points"));
    subtitle->setObjectName(QStringLiteral("key_flight_track_subtitle"));
    QFont small = subtitle->font();
    small.setPointSizeF(12 * 0.75);
    subtitle->setFont(small);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::bodyWeak).name()));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    auto* exportButton = trackBarButton(QStringLiteral("share"), QStringLiteral("Export GPX"), QStringLiteral("key_export_track_gpx"));
    connect(exportButton, &QToolButton::clicked, this, [this] {
        // A QCoro task keeps running after its Task object is dropped, so the export goes on once
        // this handler returns. exportGpx() catches a failed share itself, as nobody awaits it
        // here.
        QCoro::Task<void> task = exportGpx();
        Q_UNUSED(task);
    });
    barRow->addWidget(back);
    barRow->addLayout(titles, 1);
    barRow->addWidget(exportButton);
    // Without altitudes the button is never made and m_replay stays null.
    if (hasAltitudeData()) {
        m_replay = trackBarButton(QStringLiteral("3d_rotation"), QStringLiteral("3D Replay"), QStringLiteral("key_track_replay"));
        connect(m_replay, &QToolButton::clicked, this, &FlightTrackScreen::openReplay);
        barRow->addWidget(m_replay);
    }
    column->addWidget(bar);

    // Returning here leaves m_map null, which placeCamera() checks for. Below this point the track
    // has at least one position, so front() and back() are valid.
    if (m_points.empty()) {
        auto* empty = new QLabel(QStringLiteral("No track data available"));
        empty->setObjectName(QStringLiteral("key_flight_track_empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setFont(AppTheme::font(AppTheme::TextStyle::bodyLarge));
        empty->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::muted).name()));
        column->addWidget(empty, 1);
        return;
    }
    MapOptions options;
    options.initialCenter = m_points.front();
    options.initialZoom = 10.0;
    m_map = new MapView(options, nullptr, m_services.tileNetwork, m_services.tileImageCache, m_services.clock);
    m_map->setObjectName(QStringLiteral("key_flight_track_map"));
    std::vector<std::shared_ptr<MapLayer>> layers;
    layers.push_back(streetMapLayer(m_services.endpoints));
    MapPolyline line;
    line.points = m_points;
    line.color = QColor::fromRgba(kTrackMagenta);
    line.width = 3.0;
    QColor border = QColor::fromRgba(kTrackMagenta);
    // Fades the outline only; the line itself keeps the opaque magenta.
    border.setAlphaF(0.3);
    line.borderColor = border;
    line.borderWidth = 1.0;
    layers.push_back(std::make_shared<PolylineLayer>(QStringLiteral("flight_track"), std::vector<MapPolyline>{line}));
    std::vector<MapMarker> markers{trackEndMarker(QStringLiteral("start"), m_points.front(), kTrackStartGreen, QStringLiteral("flight_takeoff"))};
    // A track of one point gets just the start marker, since an end marker would cover it at the
    // same spot.
    if (m_points.size() >= 2) {
        markers.push_back(trackEndMarker(QStringLiteral("end"), m_points.back(), kTrackEndAmber, QStringLiteral("flight_land")));
    }
    layers.push_back(std::make_shared<MarkerLayer>(QStringLiteral("flight_track_ends"), std::move(markers)));
    m_map->setLayers(std::move(layers));
    connect(m_map, &MapView::mapReady, this, &FlightTrackScreen::placeCamera);
    column->addWidget(m_map, 1);
    // The signal alone is not enough if the map is already ready, and this call alone is not
    // enough if it is not. m_cameraPlaced keeps the two from placing the camera twice.
    placeCamera();
}

FlightTrackScreen::~FlightTrackScreen() = default;

// Reads the JSON in two passes that succeed or fail separately. Each pass fills a local list and
// moves it into its member only when complete, so a bad point never leaves a half-read list
// behind. A missing or empty track returns quietly, while malformed JSON is logged and not passed
// on to the constructor.
void FlightTrackScreen::parseTrack()
{
    if (!m_entry.trackJson || m_entry.trackJson->isEmpty()) {
        return;
    }
    try {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(m_entry.trackJson->toUtf8(), &error);
        if (error.error != QJsonParseError::NoError) {
            throw std::runtime_error(error.errorString().toStdString());
        }
        if (!doc.isArray()) {
            throw std::runtime_error("the track is not a list");
        }
        const QJsonArray array = doc.array();
        std::vector<LatLng> points;
        points.reserve(static_cast<std::size_t>(array.size()));
        for (const QJsonValue& element : array) {
            if (!element.isArray() || element.toArray().size() < 2) {
                throw std::runtime_error("a point is not a list of at least two numbers");
            }
            const QJsonArray p = element.toArray();
            points.push_back({trackNumber(p[0]), trackNumber(p[1])});
        }
        // Stored before altitudes and times are read. With [[50, 8, "x"], [51, 9]] the second pass
        // throws at "x": the map still draws both positions, but m_rawPoints stays empty and so
        // the replay is not offered.
        m_points = std::move(points);
        std::vector<std::vector<double>> raw;
        raw.reserve(m_points.size());
        for (const QJsonValue& element : array) {
            const QJsonArray p = element.toArray();
            // Brings each point to exactly four numbers, as FlightReplayArgs requires and
            // hasAltitudeData() relies on when it indexes p[2]. [50, 8] becomes [50, 8, 0, 0],
            // [50, 8, 1200] becomes [50, 8, 1200, 0], and anything after the fourth value is
            // dropped.
            raw.push_back({trackNumber(p[0]), trackNumber(p[1]), p.size() >= 3 ? trackNumber(p[2]) : 0.0,
                           p.size() >= 4 ? trackNumber(p[3]) : 0.0});
        }
        m_rawPoints = std::move(raw);
    } catch (const std::exception& e) {
        AppLogger::debug(QStringLiteral("FlightTrackScreen"), QStringLiteral("failed to parse track: ") + QString::fromUtf8(e.what()));
    }
}

// Needs two points or more and at least one altitude strictly above 0. The zeros padded in by
// parseTrack() therefore do not count as altitude data.
bool FlightTrackScreen::hasAltitudeData() const
{
    if (m_rawPoints.size() < 2) {
        return false;
    }
    for (const std::vector<double>& p : m_rawPoints) {
        if (p[2] > 0) {
            return true;
        }
    }
    return false;
}

void FlightTrackScreen::placeCamera()
{
    if (!m_map || m_cameraPlaced || !m_map->isReady()) {
        return;
    }
    // The map exists only for a non-empty track, so the else branch means exactly one point, which
    // has no extent to fit and gets a fixed zoom instead. The map's own answer is stored, so a
    // false leaves the camera to be placed by a later call.
    if (m_points.size() >= 2) {
        m_cameraPlaced = m_map->fitBounds(LatLngBounds::fromPoints(m_points), QMarginsF(40, 40, 40, 40));
    } else {
        m_cameraPlaced = m_map->move(m_points.front(), 10.0);
    }
}

QString FlightTrackScreen::gpxFileName(const LogbookEntry& entry)
{
    // The two places are joined first and cleaned together; the fixed prefix and extension do not
    // go through the sanitiser.
    return QStringLiteral("quillmarsh_track_") + ShareService::sanitizeFileName(entry.departure + QStringLiteral("_") + entry.destination) +
           QStringLiteral(".gpx");
}

QCoro::Task<void> FlightTrackScreen::exportGpx()
{
    // The screen can be closed while the share is pending, so the code after the await needs a way
    // to tell whether this still exists.
    QPointer<FlightTrackScreen> self(this);
    const QString name = m_entry.departure + QStringLiteral(" -> ") + m_entry.destination;
    const std::optional<QString> gpx = TrackGpxExporter::buildGpx(m_entry.trackJson, name);
    // Tested before the share service, so the pilot is told about a missing track even when
    // sharing is unavailable.
    if (!gpx) {
        if (MessageArea* messages = MessageArea::of(this)) {
            messages->showMessage(QStringLiteral("No track data to export"), MessageArea::Kind::info, 4000);
        }
        co_return;
    }
    if (!m_services.share) {
        co_return;
    }
    try {
        QCoro::Task<void> sharing = m_services.share->shareBytes(gpx->toUtf8(), gpxFileName(m_entry), QStringLiteral("application/gpx+xml"),
                                                                 QStringLiteral("Flight track ") + name);
        co_await std::move(sharing);
    } catch (const std::exception& e) {
        // The share service reports its own failure; the pilot learns it here in plain words.
        AppLogger::warning(QStringLiteral("FlightTrackScreen"), QStringLiteral("GPX export failed: ") + QString::fromUtf8(e.what()));
        // After the await, this may be gone; the log line above uses no member, but finding the
        // message area does.
        if (self) {
            if (MessageArea* messages = MessageArea::of(this)) {
                messages->showError(QStringLiteral("Could not export the track: ") + QString::fromUtf8(e.what()));
            }
        }
    }
}

// Passes copies of the entry and the padded points, so the replay does not depend on this screen's
// members. Without a router it does nothing.
void FlightTrackScreen::openReplay()
{
    if (AppRouter* router = AppRouter::of(this)) {
        router->push(QStringLiteral("/logbook/replay"), FlightReplayArgs{m_entry, m_rawPoints});
    }
}

} // namespace qm
