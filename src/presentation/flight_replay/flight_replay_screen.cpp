/*
 * Runs the replay page: it turns a recorded track into local coordinates, plays it back, and gives
 * the view a fresh snapshot for each frame it asks for. The constructor builds the playback before
 * the widgets that connect to it, and the widgets before the two loading coroutines, which write
 * to them. Playback changes come in through onPlaybackUpdate, which moves the camera, then the
 * controls, then asks for a repaint; gestures take a shorter path that leaves the controls alone.
 * The aircraft model and the ground load independently, and the loading page gives way to the view
 * once the ground is settled, with or without a mesh.
 */
#include "presentation/flight_replay/flight_replay_screen.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"
#include "data/flight_replay/satellite_tile_service.h"
#include "data/terrain/terrain_service.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/screen_app_bar.h"
#include "presentation/flight_replay/flight_replay_view.h"
#include "presentation/flight_replay/playback_controller.h"
#include "presentation/flight_replay/terrain_mesh_builder.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// QRgb values are 0xAARRGGBB, so the leading FF makes each of these opaque.
constexpr QRgb kReplayMagenta = 0xFFD946EF;
constexpr QRgb kReplayInfoBar = 0xFF0F172A;
constexpr QRgb kReplayChipIcon = 0xFF64748B;
constexpr QRgb kReplayChipText = 0xFFCBD5E1;
constexpr QRgb kReplaySlate = 0xFF334155;
constexpr QRgb kReplayBadge = 0xFF1E293B;
// The slider holds integers, so progress from 0 to 1 is mapped onto this many steps: 0.25 becomes
// 2500, and one step is 0.01 % of the range.
constexpr int kTimelineSteps = 10000;

// HexArgb keeps the alpha in the text, giving "#ffd946ef" for 0xFFD946EF, a form that style sheets
// accept.
QString replayCss(QRgb colour) { return QColor::fromRgba(colour).name(QColor::HexArgb); }

// The info bar's chip: a 14 px slate icon, 4 px, and its text at 13 px, weight 500.
QWidget* replayInfoChip(const QString& icon, const QString& key, QLabel** text)
{
    // The chip has no parent yet; the info bar's layout adopts it. The label made below is
    // returned through text so that refreshControls can rewrite it later, while the chip keeps
    // ownership.
    auto* chip = new QWidget;
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* glyph = new QLabel(MaterialIcons::glyph(icon));
    glyph->setFont(MaterialIcons::font(14));
    glyph->setStyleSheet(QStringLiteral("color: %1;").arg(replayCss(kReplayChipIcon)));
    *text = new QLabel;
    (*text)->setObjectName(key);
    QFont font = (*text)->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    (*text)->setFont(font);
    // Room for the widest figure up front, so the bar never clips or jumps as the figures change.
    (*text)->setMinimumWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("88888 ft")) + 2);
    (*text)->setStyleSheet(QStringLiteral("color: %1;").arg(replayCss(kReplayChipText)));
    row->addWidget(glyph);
    row->addWidget(*text);
    return chip;
}

// Takes no keyboard focus, so after a click on a button Space and the arrow keys still reach the
// screen's keyPressEvent instead of the button.
QToolButton* replayTransportButton(const QString& icon, int size, const QString& tooltip, const QString& key)
{
    auto* button = new QToolButton;
    button->setObjectName(key);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(MaterialIcons::icon(icon, Qt::white));
    button->setIconSize(QSize(size, size));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The tail of the constructor depends on order: refreshControls writes to nearly all the widgets,
// and the coroutines may run to their end before they return, so both come after the last widget
// is built.
FlightReplayScreen::FlightReplayScreen(FlightReplayArgs args, FlightReplayServices services, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_services(std::move(services))
{
    setObjectName(QStringLiteral("flight_replay_screen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#flight_replay_screen { background: %1; }").arg(replayCss(AppTheme::background)));

    // Start: the local track, the camera over its box, the playback, then the two loads.
    m_centroid = ReplayProjection::trackCentroid(m_args.track);
    // Held through a shared pointer to const data, so a snapshot for each frame shares the points
    // instead of copying them.
    m_raw = std::make_shared<const std::vector<ReplayProjection::RawPoint>>(m_args.track);
    // Filled through a non-const pointer and then published as m_trackLocal. Entry i here is point
    // i of the track, which lets the playback's index address both lists. The centroid is the
    // origin, and buildTerrain passes the same one to the mesh builder so that the path and the
    // ground line up.
    auto local = std::make_shared<std::vector<QVector3D>>();
    local->reserve(m_args.track.size());
    for (const auto& point : m_args.track) {
        local->push_back(ReplayProjection::trackPointToLocal(point, m_centroid.latitude, m_centroid.longitude));
    }
    m_trackLocal = local;
    m_camera = ReplayCamera::framing(*m_trackLocal);
    // A caller may supply its own source of ticks; an empty makeTicker falls back to the precise
    // one.
    std::unique_ptr<FrameTicker> ticker = m_services.makeTicker ? m_services.makeTicker() : std::make_unique<PreciseFrameTicker>();
    m_playback = std::make_unique<PlaybackController>(m_args.track, std::move(ticker));
    connect(m_playback.get(), &PlaybackController::changed, this, &FlightReplayScreen::onPlaybackUpdate);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new ScreenAppBar(QStringLiteral("Flight Replay"), QStringLiteral("/logbook"));
    m_cameraToggle = m_bar->addAction(QStringLiteral("videocam"), QStringLiteral("Switch to Orbit"), QStringLiteral("key_replay_camera_toggle"));
    connect(m_cameraToggle, &QToolButton::clicked, this, &FlightReplayScreen::toggleCameraMode);
    column->addWidget(m_bar);

    // A stacked widget shows its first page until told otherwise, so the loading page is added
    // before the view and stays up until buildTerrain switches over.
    m_main = new QStackedWidget;
    auto* loading = new QWidget;
    loading->setObjectName(QStringLiteral("key_replay_loading"));
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    auto* spinner = new CircularProgressIndicator(QColor::fromRgba(kReplayMagenta));
    spinner->setFixedSize(36, 36);
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingColumn->addSpacing(16);
    auto* loadingText = new QLabel(QStringLiteral("Building terrain..."));
    loadingText->setObjectName(QStringLiteral("key_replay_loading_text"));
    loadingText->setFont(AppTheme::font(AppTheme::TextStyle::bodyLarge));
    loadingText->setStyleSheet(QStringLiteral("color: %1;").arg(replayCss(AppTheme::bodyWeak)));
    loadingColumn->addWidget(loadingText, 0, Qt::AlignHCenter);
    m_loadingDetail = new QLabel;
    m_loadingDetail->setObjectName(QStringLiteral("key_replay_loading_detail"));
    m_loadingDetail->setStyleSheet(QStringLiteral("color: %1;").arg(replayCss(AppTheme::muted)));
    loadingColumn->addWidget(m_loadingDetail, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    m_main->addWidget(loading);

    // The view calls this with its size when it needs a frame, so everything is read at that
    // moment and a plain update() is enough to show new state. The mesh stays null when there is
    // no ground, and the model stays null until it has loaded; both are passed on as they are.
    m_view = new FlightReplayView([this](QSizeF size) {
        FlightReplaySnapshot s;
        s.mesh = m_mesh;
        s.trackLocal = m_trackLocal;
        s.rawPoints = m_raw;
        s.model = m_model;
        s.perspective = ReplayProjection::perspective(size);
        s.view = m_camera.viewMatrix();
        s.eye = m_camera.eye;
        s.currentIndex = m_playback->currentIndex();
        s.segmentFraction = m_playback->segmentFraction();
        s.currentAltitudeFt = m_playback->currentAltitudeFt();
        s.groundSpeedKt = m_playback->groundSpeedKt();
        s.elapsedMs = m_playback->elapsedMs();
        s.totalMs = m_playback->totalDurationMs();
        return s;
    });
    connect(m_view, &FlightReplayView::scaleStarted, this, &FlightReplayScreen::onScaleStart);
    connect(m_view, &FlightReplayView::scaleUpdated, this, &FlightReplayScreen::onScaleUpdate);
    // A child of the view outside any layout, so it floats over the frame at a fixed place and
    // must be sized by hand in setNotice. A notice set during loading becomes visible only when
    // the view's page does.
    m_notice = new QLabel(m_view);
    m_notice->setObjectName(QStringLiteral("key_replay_notice"));
    m_notice->setWordWrap(true);
    m_notice->setMaximumWidth(520);
    m_notice->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 6px 10px; }")
                                .arg(replayCss(AppTheme::bodyStrong), QStringLiteral("rgba(2, 6, 23, 190)")));
    m_notice->move(12, 12);
    m_notice->hide();
    m_main->addWidget(m_view);
    column->addWidget(m_main, 1);

    // Info bar.
    auto* info = new QWidget;
    info->setObjectName(QStringLiteral("key_replay_info_bar"));
    info->setAttribute(Qt::WA_StyledBackground);
    info->setStyleSheet(QStringLiteral("QWidget#key_replay_info_bar { background: %1; }").arg(replayCss(kReplayInfoBar)));
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(16, 8, 16, 8);
    infoRow->setSpacing(0);
    infoRow->addWidget(replayInfoChip(QStringLiteral("height"), QStringLiteral("key_replay_altitude"), &m_altitudeChip));
    infoRow->addSpacing(16);
    infoRow->addWidget(replayInfoChip(QStringLiteral("speed"), QStringLiteral("key_replay_speed"), &m_speedChip));
    infoRow->addStretch(1);
    auto* route = new QLabel(m_args.entry.departure + QStringLiteral(" → ") + m_args.entry.destination);
    route->setObjectName(QStringLiteral("key_replay_route"));
    QFont routeFont = route->font();
    routeFont.setPixelSize(12);
    route->setFont(routeFont);
    route->setStyleSheet(QStringLiteral("color: %1;").arg(replayCss(AppTheme::muted)));
    infoRow->addWidget(route);
    column->addWidget(info);

    // Timeline and transport on the same dark ground as the info bar.
    auto* controls = new QWidget;
    controls->setObjectName(QStringLiteral("key_replay_controls"));
    controls->setAttribute(Qt::WA_StyledBackground);
    controls->setStyleSheet(QStringLiteral("QWidget#key_replay_controls { background: %1; }").arg(replayCss(kReplayInfoBar)));
    auto* controlsColumn = new QVBoxLayout(controls);
    controlsColumn->setContentsMargins(16, 0, 16, 8);
    controlsColumn->setSpacing(4);
    m_timeline = new QSlider(Qt::Horizontal);
    m_timeline->setObjectName(QStringLiteral("key_replay_timeline"));
    m_timeline->setRange(0, kTimelineSteps);
    m_timeline->setFocusPolicy(Qt::NoFocus);
    m_timeline->setToolTip(QStringLiteral("Timeline"));
    // On hover a 4 px border surrounds the 12 px knob, and the margins go 4 px further out (-5 to
    // -9, 0 to -4), so the halo grows around the knob without shifting it. Its rgba(217, 70, 239,
    // 51) is kReplayMagenta at 20 % alpha, written out by hand, so a change of that colour has to
    // be made here too.
    m_timeline->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal { height: 3px; background: %2; border-radius: 1px; }"
                       "QSlider::sub-page:horizontal { height: 3px; background: %1; border-radius: 1px; }"
                       "QSlider::add-page:horizontal { height: 3px; background: %2; border-radius: 1px; }"
                       "QSlider::handle:horizontal { background: %1; width: 12px; height: 12px; margin: -5px 0; border-radius: 6px; }"
                       "QSlider::handle:horizontal:hover { border: 4px solid rgba(217, 70, 239, 51); margin: -9px -4px; }")
            .arg(replayCss(kReplayMagenta), replayCss(kReplaySlate)));
    // Carries the user's moves to the playback. Updates from the playback itself do not come
    // through here, because refreshControls blocks the slider's signals while it sets the value.
    connect(m_timeline, &QSlider::valueChanged, this, [this](int value) {
        if (!m_timeline->signalsBlocked()) {
            // The cast to double matters: in integer division every value below the last step
            // would give 0.
            m_playback->seek(double(value) / kTimelineSteps);
        }
    });
    controlsColumn->addWidget(m_timeline);

    auto* transport = new QHBoxLayout;
    transport->setSpacing(12);
    transport->addStretch(1);
    auto* back = replayTransportButton(QStringLiteral("fast_rewind"), 28, QStringLiteral("Skip back (Left)"), QStringLiteral("key_replay_skip_back"));
    connect(back, &QToolButton::clicked, m_playback.get(), &PlaybackController::skipBackward);
    m_playPause = replayTransportButton(QStringLiteral("play_arrow"), 32, QStringLiteral("Play (Space)"), QStringLiteral("key_replay_play_pause"));
    // A 52 px square with the 26 px radius set below makes a full circle.
    m_playPause->setFixedSize(52, 52);
    m_playPause->setAutoRaise(false);
    m_playPause->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 26px; }"
                                              "QToolButton:hover { background: #E879F9; }")
                                   .arg(replayCss(kReplayMagenta)));
    connect(m_playPause, &QToolButton::clicked, m_playback.get(), &PlaybackController::togglePlayPause);
    auto* forward = replayTransportButton(QStringLiteral("fast_forward"), 28, QStringLiteral("Skip forward (Right)"), QStringLiteral("key_replay_skip_forward"));
    connect(forward, &QToolButton::clicked, m_playback.get(), &PlaybackController::skipForward);
    m_speedBadge = new QPushButton;
    m_speedBadge->setObjectName(QStringLiteral("key_replay_speed_badge"));
    m_speedBadge->setToolTip(QStringLiteral("Playback speed"));
    m_speedBadge->setFocusPolicy(Qt::NoFocus);
    m_speedBadge->setCursor(Qt::PointingHandCursor);
    m_speedBadge->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 12px; "
                                               "padding: 4px 12px; font-size: 14px; font-weight: 600; }")
                                    .arg(replayCss(kReplayBadge)));
    connect(m_speedBadge, &QPushButton::clicked, m_playback.get(), &PlaybackController::cycleSpeed);
    m_cameraIcon = new QLabel;
    m_cameraIcon->setObjectName(QStringLiteral("key_replay_camera_mode"));
    m_cameraIcon->setFont(MaterialIcons::font(20));
    m_cameraIcon->setStyleSheet(QStringLiteral("color: %1;").arg(replayCss(kReplayChipIcon)));
    transport->addWidget(back);
    transport->addWidget(m_playPause);
    transport->addWidget(forward);
    transport->addWidget(m_speedBadge);
    transport->addWidget(m_cameraIcon);
    transport->addStretch(1);
    controlsColumn->addLayout(transport);
    column->addWidget(controls);

    // The screen itself takes the keyboard, by Tab or by click, since the slider and the buttons
    // all refuse focus.
    setFocusPolicy(Qt::StrongFocus);

    // Fewer than two points make no segment to move along. The screen is still built in full and
    // only explains why nothing moves.
    if (m_args.track.size() < 2) {
        setNotice(QStringLiteral("This track has a single point, so there is nothing to play."));
    }
    // Gives the chips, the speed badge and the camera icon their first content; they were created
    // empty, and the playback may not report a change until the user presses play.
    refreshControls();

    // A QCoro task starts running at once and goes on after its task object is dropped, so neither
    // result needs to be kept. Up to the first real suspension the body runs inside this
    // constructor; without a loader, this one finishes right here.
    QCoro::Task<void> model = loadAircraftModel();
    Q_UNUSED(model);
    QCoro::Task<void> terrain = buildTerrain();
    Q_UNUSED(terrain);
    // Places the camera for the starting position, so the first frame does not depend on a
    // playback change. With an empty track the camera stays as framing() left it.
    updateCamera();
}

// Cuts the playback off from the screen before destroying it: reset() empties m_playback first, so
// a change signalled during its destruction would otherwise run onPlaybackUpdate on a null
// pointer. The child widgets go later, in the base destructor, and their connections to the
// playback have ended with it by then.
FlightReplayScreen::~FlightReplayScreen()
{
    disconnect(m_playback.get(), nullptr, this, nullptr);
    m_playback.reset();
    // Drops the tiles; a fetch still running stops after its batch and keeps nothing.
    m_satellite.reset();
}

// Settles in one of three ways: no loader, a model stored for the snapshots, or a failure reported
// as a notice. m_modelSettled becomes true in each of them, so it means the attempt is over and
// not that a model exists; m_model tells that.
QCoro::Task<void> FlightReplayScreen::loadAircraftModel()
{
    // Lives in the coroutine's own frame and turns null when the screen is destroyed. After each
    // co_await it has to be tested before any member is touched.
    const QPointer<FlightReplayScreen> self(this);
    // A shared copy keeps the loader alive through the wait, even if the screen and its m_services
    // are gone by then.
    const std::shared_ptr<AircraftModelLoader> loader = m_services.aircraftModel;
    if (!loader) {
        m_modelSettled = true;
        co_return;
    }
    try {
        auto loading = loader->load();
        AircraftModel model = co_await loading;
        if (!self) {
            co_return;
        }
        m_model = std::make_shared<const AircraftModel>(std::move(model));
    } catch (const std::exception& e) {
        // Logging uses no member, so it may come before the test of self; setNotice may not.
        AppLogger::debug(QStringLiteral("FlightReplayScreen"), QStringLiteral("aircraft model not loaded: %1").arg(QString::fromUtf8(e.what())));
        if (!self) {
            co_return;
        }
        setNotice(QStringLiteral("The aircraft model could not be loaded; the path and its shadow still show the flight."));
    }
    m_modelSettled = true;
    m_view->update();
}

// Works in stages: get the provider, sample heights along the track, fetch imagery, build the mesh
// on a worker, show the view. Missing imagery costs only the photographic colours, and missing
// samples skip straight to a notice; in both cases the view is still shown.
QCoro::Task<void> FlightReplayScreen::buildTerrain()
{
    const QPointer<FlightReplayScreen> self(this);
    std::shared_ptr<TerrainDataProvider> provider;
    // Without a terrain service the provider stays null and nothing is awaited; the null provider
    // later selects the notice about uninstalled data.
    if (TerrainService* terrain = m_services.terrain) {
        auto loading = terrain->getProvider();
        provider = co_await loading;
    }
    if (!self) {
        co_return;
    }
    const std::vector<ReplayProjection::RawPoint> raw = *m_raw;
    // Empty when no ground can be built for this track, which also skips the imagery, since there
    // would be nothing to colour.
    const std::optional<TerrainMeshBuilder::Samples> samples = TerrainMeshBuilder::sample(raw, provider.get());

    // Imagery only where there is ground to colour.
    if (samples && !m_services.imageryUrlTemplate.isEmpty()) {
        // The limits start inside out, so the first point replaces all four. Points (47.0, 8.0)
        // and (46.5, 9.0) give south 46.5, north 47.0, west 8.0 and east 9.0; the mesh margin is
        // added on each side in the fetch below.
        double south = 90, north = -90, west = 180, east = -180;
        std::vector<LatLng> track;
        track.reserve(raw.size());
        for (const auto& p : raw) {
            // Points may have fewer than two values; a missing latitude or longitude counts as 0.
            const double lat = p.size() > 0 ? p[0] : 0.0, lon = p.size() > 1 ? p[1] : 0.0;
            south = std::min(south, lat), north = std::max(north, lat), west = std::min(west, lon), east = std::max(east, lon);
            track.push_back({lat, lon});
        }
        constexpr double m = TerrainMeshBuilder::kMarginDeg;
        // A member and not a local, so that the destructor can drop the tiles while a fetch is
        // still under way.
        m_satellite = std::make_unique<SatelliteTileService>(m_services.clock, m_services.imageryUrlTemplate);
        setLoadingDetail(QStringLiteral("Fetching imagery…"));
        try {
            auto fetching = m_satellite->fetchTilesForBounds(south - m, north + m, west - m, east + m, track, [this](int done, int total) {
                setLoadingDetail(QStringLiteral("Imagery: %1 of %2 tiles").arg(done).arg(total));
            });
            co_await fetching;
        } catch (const std::exception& e) {
            // A failed fetch is not fatal: the code goes on, and isReady() below decides whether
            // there are tiles to use.
            AppLogger::debug(QStringLiteral("FlightReplayScreen"), QStringLiteral("imagery failed: %1").arg(QString::fromUtf8(e.what())));
        }
        // Placed after the try block so that a normal return and an exception both pass this test
        // before m_satellite is read again.
        if (!self) {
            co_return; // the screen's destructor dropped the tiles
        }
    }

    std::shared_ptr<const TerrainMeshData> mesh;
    if (samples) {
        setLoadingDetail(QStringLiteral("Shading the ground…"));
        std::optional<SatelliteTileService::Tiles> tiles;
        // Three cases: tiles ready, tiles wanted but not ready, which earns a notice, and an empty
        // URL template, where m_satellite was never made and elevation colours are the expected
        // result, so nothing is said.
        if (m_satellite && m_satellite->isReady()) {
            tiles = m_satellite->tiles();
        } else if (!m_services.imageryUrlTemplate.isEmpty()) {
            setNotice(QStringLiteral("Imagery could not be loaded (offline?): the ground shows elevation colours."));
        }
        // The worker gets its own copies and no pointer to the screen, so closing the screen
        // during the build leaves it with valid input. The null tiles pointer stands for elevation
        // colours.
        const TerrainMeshBuilder::Samples input = *samples;
        const double refLat = m_centroid.latitude, refLon = m_centroid.longitude;
        auto building = runInWorker([input, tiles, refLat, refLon] {
            return std::make_shared<const TerrainMeshData>(TerrainMeshBuilder::build(input, tiles ? &*tiles : nullptr, refLat, refLon));
        });
        mesh = co_await building;
        if (!self) {
            co_return;
        }
    } else if (!provider) {
        setNotice(QStringLiteral("No terrain data is installed, so the replay shows no ground. Terrain can be downloaded in Data management."));
    } else {
        setNotice(QStringLiteral("This flight lies outside the installed terrain, so the replay shows no ground."));
    }
    // Reached with a null mesh too when there is no ground; the path, the aircraft and the notice
    // are still worth showing.
    m_mesh = mesh;
    m_loading = false;
    m_main->setCurrentWidget(m_view);
    m_view->update();
}

// Orbit depends only on the camera's own state, while chase follows the aircraft's interpolated
// position and so has to be updated on every playback change.
void FlightReplayScreen::updateCamera()
{
    const std::vector<QVector3D>& track = *m_trackLocal;
    if (track.empty()) {
        return;
    }
    if (m_camera.mode == CameraMode::orbit) {
        m_camera.updateOrbit();
        return;
    }
    const QVector3D position = ReplayProjection::positionAt(track, m_playback->currentIndex(), m_playback->segmentFraction());
    const double heading = ReplayProjection::anticipatedHeading(track, m_playback->currentIndex(), m_playback->segmentFraction());
    // Aims 200 units ahead along the heading, in radians, on a ground plane where x runs east and
    // north is negative z. Heading 0 gives the offset (0, 0, -200), and a quarter turn to the east
    // gives (200, 0, 0).
    const QVector3D look = position + QVector3D(float(std::sin(heading) * 200), 0, float(-std::cos(heading) * 200));
    m_camera.updateChase(position, look, heading);
}

// The camera is updated before the repaint is requested, so the next snapshot pairs the new
// position with a matching view matrix.
void FlightReplayScreen::onPlaybackUpdate()
{
    updateCamera();
    refreshControls();
    m_view->update();
}

void FlightReplayScreen::toggleCameraMode()
{
    m_camera.mode = m_camera.mode == CameraMode::chase ? CameraMode::orbit : CameraMode::chase;
    // Cleared between the change of mode and updateCamera, so that the first placement in the new
    // mode does not start from smoothing state of the old one.
    m_camera.resetSmoothing();
    updateCamera();
    refreshControls();
    m_view->update();
}

// Starts a gesture at scale 1, because the scales that follow are measured from its start and not
// from the previous event.
void FlightReplayScreen::onScaleStart(QPointF focalPoint)
{
    m_lastFocalPoint = focalPoint;
    m_lastScale = 1.0;
}

// Turns the running scale into steps by dividing by the last one applied: 1.2 and then 1.5 give
// zoom(1.2) and zoom(1.25), together 1.5. An update of exactly 1.0 is skipped and leaves
// m_lastScale as it was, so the next differing scale makes up for it. Before any onScaleStart both
// optionals are empty and neither zoom nor rotation happens.
void FlightReplayScreen::onScaleUpdate(QPointF focalPoint, double scale)
{
    if (m_lastScale && scale != 1.0) {
        m_camera.zoom(scale / *m_lastScale);
        m_lastScale = scale;
    }
    if (m_lastFocalPoint) {
        const QPointF delta = focalPoint - *m_lastFocalPoint;
        if (m_camera.mode == CameraMode::orbit) {
            // A drag of 100 px to the right turns the orbit by -0.5; the minus signs make the
            // camera move against the finger, so the scene appears to follow it.
            m_camera.rotateOrbit(-delta.x() * 0.005, -delta.y() * 0.005);
        }
        // Updated in chase mode too, so that a switch to orbit in mid-gesture does not turn the
        // whole distance dragged so far into one jump.
        m_lastFocalPoint = focalPoint;
    }
    updateCamera();
    m_view->update();
}

// Copies the playback and camera state into the controls and changes neither, so it can be called
// at any time once the widgets exist.
void FlightReplayScreen::refreshControls()
{
    const PlaybackController& p = *m_playback;
    m_altitudeChip->setText(QString::number(p.currentAltitudeFt(), 'f', 0) + QStringLiteral(" ft"));
    m_speedChip->setText(QString::number(p.groundSpeedKt(), 'f', 0) + QStringLiteral(" kt"));
    {
        // Without the blocker, setValue would emit valueChanged and seek the playback to the
        // rounded step: progress 0.33337 sets the slider to 3334, which would come back as
        // seek(0.3334). The inner scope ends the block right after the value is set.
        const QSignalBlocker block(m_timeline);
        m_timeline->setValue(int(std::lround(p.progress() * kTimelineSteps)));
    }
    m_playPause->setIcon(MaterialIcons::icon(p.isPlaying() ? QStringLiteral("pause") : QStringLiteral("play_arrow"), Qt::white));
    m_playPause->setToolTip(p.isPlaying() ? QStringLiteral("Pause (Space)") : QStringLiteral("Play (Space)"));
    m_speedBadge->setText(QString::number(p.speed(), 'f', 0) + QStringLiteral("x"));
    const bool chase = m_camera.mode == CameraMode::chase;
    // Both icons show the current mode, but this button's tooltip names the mode a click switches
    // to, while the label's tooltip names the one in use.
    m_cameraToggle->setIcon(MaterialIcons::icon(chase ? QStringLiteral("videocam") : QStringLiteral("public"), QColor::fromRgba(AppTheme::title)));
    m_cameraToggle->setToolTip(chase ? QStringLiteral("Switch to Orbit") : QStringLiteral("Switch to Chase"));
    m_cameraIcon->setText(MaterialIcons::glyph(chase ? QStringLiteral("videocam") : QStringLiteral("public")));
    m_cameraIcon->setToolTip(chase ? QStringLiteral("Chase camera") : QStringLiteral("Orbit camera"));
}

// Notices add up, one per line, because the model and the ground can each report a problem. A
// repeated text is kept once. The label belongs to no layout, so it has to be resized after each
// change of text.
void FlightReplayScreen::setNotice(const QString& text)
{
    if (!m_notices.contains(text)) {
        m_notices.append(text);
    }
    m_notice->setText(m_notices.join(QLatin1Char('\n')));
    m_notice->adjustSize();
    m_notice->show();
}

void FlightReplayScreen::keyPressEvent(QKeyEvent* event)
{
    // Space plays or pauses, Left and Right skip; Escape goes back through the router.
    if (event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Space:
            // Returning without the base call leaves the event accepted, so a parent widget does
            // not handle the same key again.
            m_playback->togglePlayPause();
            return;
        case Qt::Key_Left:
            m_playback->skipBackward();
            return;
        case Qt::Key_Right:
            m_playback->skipForward();
            return;
        default:
            break;
        }
    }
    // The base class ignores keys it does not use, which lets them travel on to the parent;
    // combinations with a modifier take this way too.
    QWidget::keyPressEvent(event);
}

void FlightReplayScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Takes the keyboard on showing, unless a child already has it. With no focus widget at all,
    // isAncestorOf gets null and returns false, so the screen takes focus then as well.
    if (!isAncestorOf(QApplication::focusWidget())) {
        setFocus();
    }
}

void FlightReplayScreen::setLoadingDetail(const QString& text) { m_loadingDetail->setText(text); }

} // namespace qm
