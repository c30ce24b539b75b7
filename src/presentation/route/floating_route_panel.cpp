/*
 * Builds the planning panel and keeps its widgets in step with the data the host supplies. Host
 * data comes in through setInputs(), setViewServices() and setScreenSize(); route choices go out
 * through the callbacks and are not applied to the panel's own copy of the plan. The view,
 * departure time and reserve live here, and their setters call the refresh functions that redraw
 * from them. refreshViews() creates the log and profile pages on demand and feeds the one shown.
 * The departure choice and the variation lookup are coroutines that may resume after the panel is
 * gone, so both hold it through a QPointer.
 */
#include "presentation/route/floating_route_panel.h"

#include "presentation/common/app_theme.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/route/aircraft_selector.h"
#include "presentation/route/departure_time_chooser.h"
#include "presentation/route/altitude_input.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/route/empty_stats_row.h"
#include "presentation/route/flight_stats_row.h"
#include "presentation/route/manual_flight_strip.h"
#include "presentation/route/nav_log_texts.h"
#include "presentation/route/nav_log_view.h"
#include "presentation/route/route_panel_kit.h"
#include "presentation/route/route_profile_cubit.h"
#include "presentation/route/route_profile_view.h"
#include "presentation/route/route_variation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

// Selection wins over the enabled state, so a selected segment gets the accent colour whatever the
// second argument says. An unselected one is light when it can be clicked and dark grey when it
// cannot.
QString routePanelSegmentStyle(bool selected, bool enabled)
{
    const QString colour = selected ? QStringLiteral("#D946EF") : enabled ? QStringLiteral("#CBD5E1") : QStringLiteral("#475569");
    const QString back = selected ? AppTheme::rgba(RoutePanelKit::accent, 0.18) : QStringLiteral("transparent");
    return QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px; padding: 3px 10px;"
                          " font-size: 12px; font-weight: 600; }")
        .arg(colour, back);
}

// The profile's scrolling page: it asks for the height of what it holds, so the panel grows to the
// profile up to its limit and scrolls beyond it.
class RoutePanelScrollPage : public QScrollArea {
public:
    // QScrollArea caps its own hint at a multiple of the font height, which would keep a tall
    // profile from asking for its full size. Here content of 300 x 500 asks for 300 x 502, and the
    // panel's maximum height does the limiting. Without a content widget the base hint is used.
    QSize sizeHint() const override
    {
        const QWidget* content = widget();
        return content ? QSize(content->sizeHint().width(), content->sizeHint().height() + 2) : QScrollArea::sizeHint();
    }
};

// A free function taking everything by value: the arguments are copied into the coroutine's frame,
// so they outlive the click handler that started it. The QPointer turns null if the panel is
// destroyed during the wait, which is why it is tested again after the co_await.
QCoro::Task<> pickDepartureFrom(QPointer<FloatingRoutePanel> panel, QDateTime initial, QDateTime now)
{
    auto choosing = DepartureTimeChooser::pick(panel.data(), initial, now);
    const std::optional<QDateTime> chosen = co_await std::move(choosing);
    // The pilot cancelled, or the panel went while the choice was open.
    if (chosen && panel) {
        panel->setDepartureTime(*chosen);
    }
}

} // namespace

// The widgets are built from top to bottom and filled by the single refresh() at the end. The
// callbacks are fixed from here on, while the inputs and view services arrive later, so handlers
// read m_inputs at the moment of the click.
FloatingRoutePanel::FloatingRoutePanel(std::shared_ptr<WaypointSearchService> searchService, Clock& clock, FlightDetectorBloc* detector,
                                       FloatingRoutePanelCallbacks callbacks, QWidget* parent)
    : QFrame(parent), m_searchService(searchService), m_clock(clock), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("floating_route_panel"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#floating_route_panel { background: rgba(15,23,42,242); border: 1px solid #334155;"
                                 " border-radius: 12px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(0);

    // 1. The view switch, "Center route", and room for the close button.
    auto* toggle = new QHBoxLayout;
    // The 36 on the right keeps "Center route" clear of the close button, which is 32 wide and
    // starts 36 from the panel's right edge. Change these numbers together with the move() calls
    // in refresh() and resizeEvent().
    toggle->setContentsMargins(8, 0, 36, 4);
    toggle->setSpacing(2);
    // The helper captures by reference because it runs only inside the constructor. The click
    // handler it connects lives on, so that one copies the view.
    const auto segment = [&](const QString& text, const QString& key, View view) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(key);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(26);
        connect(button, &QPushButton::clicked, this, [this, view] { setView(view); });
        toggle->addWidget(button);
        return button;
    };
    m_routeSegment = segment(QStringLiteral("Route"), QStringLiteral("key_route_view_toggle_route"), View::route);
    m_navLogSegment = segment(QStringLiteral("NavLog"), QStringLiteral("key_route_view_toggle_navlog"), View::navLog);
    m_profileSegment = segment(QStringLiteral("Profile"), QStringLiteral("key_route_profile_button"), View::profile);
    toggle->addStretch();
    m_centerRoute = RoutePanelKit::iconButton(QStringLiteral("fit_screen"), QStringLiteral("Center route"), false,
                                              QStringLiteral("key_route_zoom_button"), this);
    // The host may leave the panel's own callbacks empty. Calling an empty std::function throws,
    // hence the test before each call here and in the handlers below.
    connect(m_centerRoute, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onCenterRoute) {
            m_callbacks.onCenterRoute();
        }
    });
    toggle->addWidget(m_centerRoute);
    column->addLayout(toggle);

    // 2. The close button over the top-right corner.
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("route_panel_close"));
    m_close->setFixedSize(32, 32);
    m_close->setToolTip(QStringLiteral("Close route planning"));
    m_close->setIcon(MaterialIcons::icon(QStringLiteral("close"), QColor(0xCB, 0xD5, 0xE1)));
    m_close->setIconSize(QSize(18, 18));
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; border-radius: 8px; }"
                                          "QToolButton:hover { background: rgba(51,65,85,160); }"));
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onClose) {
            m_callbacks.onClose();
        }
    });

    // 3. The header between two rules.
    column->addWidget(RoutePanelKit::divider(this));
    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 4, 10, 4);
    header->setSpacing(6);
    // The aircraft chip (its menu holds weight and balance), the profile chip, the altitude chip.
    m_aircraftSelector = new AircraftSelector(
        [this](std::optional<Aircraft> aircraft) {
            if (m_callbacks.onAircraftChanged) {
                m_callbacks.onAircraftChanged(std::move(aircraft));
            }
        },
        m_callbacks.onWeightBalance ? AircraftSelector::WeightBalance([this] {
            if (m_inputs.selectedAircraft && m_callbacks.onWeightBalance) {
                m_callbacks.onWeightBalance(*m_inputs.selectedAircraft);
            }
        })
                                    : AircraftSelector::WeightBalance(),
        this);
    header->addWidget(m_aircraftSelector);
    m_profileChip = new QPushButton(this);
    m_profileChip->setObjectName(QStringLiteral("route_profile_chip"));
    m_profileChip->setCursor(Qt::PointingHandCursor);
    m_profileChip->setFixedHeight(24);
    connect(m_profileChip, &QPushButton::clicked, this, [this] { openProfileMenu(); });
    header->addWidget(m_profileChip);
    m_altitudeInput = new AltitudeInput(
        [this](std::optional<int> feet) {
            if (m_callbacks.onCruiseAltitudeChanged) {
                m_callbacks.onCruiseAltitudeChanged(feet);
            }
        },
        this);
    header->addWidget(m_altitudeInput);
    header->addStretch();
    column->addLayout(header);
    column->addWidget(RoutePanelKit::divider(this));

    // 4. The views.
    m_views = new QStackedWidget(this);
    // Created without a parent; m_views takes ownership when the page is added below.
    auto* routeView = new QWidget;
    routeView->setObjectName(QStringLiteral("route_view"));
    auto* routeColumn = new QVBoxLayout(routeView);
    routeColumn->setContentsMargins(0, 0, 0, 0);
    routeColumn->setSpacing(0);
    // The constructor argument is moved away here, so it must not be used after this line. The
    // copy in m_searchService stays behind for refreshVariation().
    m_row = new RouteRow(std::move(searchService), clock, m_callbacks.row, routeView);
    // The route row takes the spare height of the page; the departure, figures, strip and action
    // rows below it have no stretch.
    routeColumn->addWidget(m_row, 1);
    routeColumn->addWidget(RoutePanelKit::divider(routeView));
    auto* departure = new QHBoxLayout;
    departure->setContentsMargins(10, 4, 10, 4);
    departure->setSpacing(6);
    auto* clockMark = new QLabel(MaterialIcons::glyph(QStringLiteral("schedule")), routeView);
    clockMark->setFont(MaterialIcons::font(15));
    clockMark->setStyleSheet(QStringLiteral("color: #94A3B8;"));
    departure->addWidget(clockMark);
    departure->addWidget(RoutePanelKit::label(QStringLiteral("Depart:"), 0xFF94A3B8, 12, QFont::Normal, routeView));
    m_departureLabel = new QPushButton(routeView);
    m_departureLabel->setObjectName(QStringLiteral("key_navlog_departure_time"));
    m_departureLabel->setCursor(Qt::PointingHandCursor);
    m_departureLabel->setToolTip(QStringLiteral("Choose the departure time"));
    m_departureLabel->setFont(RoutePanelKit::mono(13, QFont::Bold));
    m_departureLabel->setStyleSheet(QStringLiteral("QPushButton { color: #22D3EE; border: none; background: transparent; padding: 0 2px; }"
                                                   "QPushButton:hover { text-decoration: underline; }"));
    connect(m_departureLabel, &QPushButton::clicked, this, &FloatingRoutePanel::pickDepartureTime);
    departure->addWidget(m_departureLabel);
    m_departureReset = RoutePanelKit::iconButton(QStringLiteral("close"), QStringLiteral("Depart now"), false,
                                                 QStringLiteral("key_navlog_departure_time_reset"), routeView);
    m_departureReset->setFixedSize(22, 22);
    m_departureReset->setIconSize(QSize(14, 14));
    // No departure time means "now", so resetting clears the value and does not store the current
    // time, which would soon be out of date.
    connect(m_departureReset, &QToolButton::clicked, this, [this] { setDepartureTime(std::nullopt); });
    departure->addWidget(m_departureReset);
    departure->addStretch();
    routeColumn->addLayout(departure);
    // The route's figures, or the hint while it has fewer than two points.
    m_stats = new FlightStatsRow(routeView);
    routeColumn->addWidget(m_stats);
    m_emptyStats = new EmptyStatsRow(routeView);
    routeColumn->addWidget(m_emptyStats);
    routeColumn->addWidget(RoutePanelKit::divider(routeView));
    m_strip = new ManualFlightStrip(detector, routeView);
    routeColumn->addWidget(m_strip);
    m_actions = new RouteActionRow(m_callbacks.actions, routeView);
    routeColumn->addWidget(m_actions);
    m_views->addWidget(routeView);
    m_routeView = routeView;
    column->addWidget(m_views, 1);

    // This has to stay last: refresh() uses the widgets created above without testing them for
    // null.
    refresh();
}

// A 1280 x 800 window is wider than high and gets 60 on the right; an 800 x 1280 or a square one
// gets 4. The width is left unset.
RoutePanelGeometry FloatingRoutePanel::routePanelGeometry(QSizeF window)
{
    RoutePanelGeometry geometry;
    geometry.left = 4.0;
    geometry.right = window.width() > window.height() ? 60.0 : 4.0;
    return geometry;
}

// Worked examples: a 900 x 480 screen gives 390 for either kind of view, as tallView does not
// count below 500. A 1280 x 800 screen gives 440, or 640 for a tall view. A 700 x 550 screen has a
// shorter side of 550 and gives 220, or 330 for a tall view.
double FloatingRoutePanel::heightLimit(QSizeF screen, bool tallView)
{
    const double h = screen.height();
    const double shorter = std::min(screen.width(), screen.height());
    if (h < 500) {
        return h - 90;
    }
    if (shorter >= 600 || h >= 800) {
        return tallView ? h * 0.8 : h * 0.55;
    }
    return tallView ? h * 0.6 : h * 0.4;
}

// Returns a copy, and an empty list when there is no plan, so callers can treat a missing plan and
// a plan without points alike.
std::vector<Waypoint> FloatingRoutePanel::waypoints() const
{
    return m_inputs.flightPlan ? m_inputs.flightPlan->waypoints : std::vector<Waypoint>{};
}

void FloatingRoutePanel::setInputs(FloatingRoutePanelInputs inputs)
{
    m_inputs = std::move(inputs);
    // A view that needs two waypoints falls back to the route.
    if (m_view != View::route && waypoints().size() < 2) {
        // This overwrites the pilot's choice. If the route drops to one point and then gets a
        // second again, the panel stays on the route view until a segment is clicked.
        m_view = View::route;
    }
    refresh();
}

// Unlike refresh(), this does not emit preferredHeightChanged(), so a host that changes the screen
// size has to ask preferredHeight() again itself.
void FloatingRoutePanel::setScreenSize(QSize screen)
{
    m_screen = screen;
    setMaximumHeight(static_cast<int>(currentHeightLimit()));
}

double FloatingRoutePanel::currentHeightLimit() const
{
    // The limit follows the view actually shown and not the one requested, so a log or profile
    // that cannot be shown does not claim the taller limit.
    return heightLimit(QSizeF(m_screen), shownView() != View::route);
}

int FloatingRoutePanel::preferredHeight(int width) const
{
    // If the layout holds items whose height depends on their width, such as wrapping ones, the
    // plain size hint would be wrong for the given width, so the layout is asked for that width.
    const int wanted = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    return std::min(wanted, static_cast<int>(currentHeightLimit()));
}

bool FloatingRoutePanel::isViewAvailable(View view) const
{
    // The profile needs its terrain and obstacle holder; the log needs nothing beyond the route.
    return view != View::profile || static_cast<bool>(m_viewServices.profileHolder);
}

void FloatingRoutePanel::setViewServices(RoutePanelViewServices services)
{
    m_viewServices = std::move(services);
    // A profile holder that arrives or goes away changes which segments can be clicked and perhaps
    // the view shown, so everything is refreshed.
    refresh();
}

// The reserve is used by the navigation log alone, so the header, departure row and figures need
// no update.
void FloatingRoutePanel::setReserveType(FuelReserveType type)
{
    m_reserveType = type;
    refreshViews();
}

void FloatingRoutePanel::setView(View view)
{
    // A request that cannot be met is dropped without a message and the current view stays. The
    // segment buttons are disabled under the same conditions, so this mainly guards calls from
    // code.
    if (view != View::route && (waypoints().size() < 2 || !isViewAvailable(view))) {
        return;
    }
    m_view = view;
    refresh();
}

// m_view is what was asked for and this is what can be shown. The two differ when the profile
// holder is taken away while the profile is chosen: the route view appears, m_view stays as it is,
// and the profile returns with a new holder. Drawing and height code should use this function, not
// m_view.
FloatingRoutePanel::View FloatingRoutePanel::shownView() const
{
    if (m_view != View::route && waypoints().size() >= 2 && isViewAvailable(m_view)) {
        return m_view;
    }
    return View::route;
}

void FloatingRoutePanel::refresh()
{
    const std::vector<Waypoint> route = waypoints();
    refreshToggle();
    refreshHeader();
    m_row->setWaypoints(route);
    m_actions->setWaypoints(route);
    refreshDeparture();
    refreshStats();
    refreshViews();
    // The limit depends on the shown view, so it is set again after each refresh. The signal goes
    // out last, so that a host answering it at once with preferredHeight() gets the new content
    // and the new limit.
    setMaximumHeight(static_cast<int>(currentHeightLimit()));
    m_close->move(width() - 36, 4);
    m_close->raise();
    Q_EMIT preferredHeightChanged();
}

void FloatingRoutePanel::refreshToggle()
{
    const bool twoOrMore = waypoints().size() >= 2;
    const View shown = shownView();
    // With one waypoint both NavLog and Profile ask for more waypoints. With two or more, a
    // disabled segment can only be the profile without its holder, and it says "Not available
    // yet". The Route segment is enabled in every case.
    const auto style = [&](QPushButton* button, View view, const QString& enabledTip) {
        const bool enabled = view == View::route || (twoOrMore && isViewAvailable(view));
        button->setEnabled(enabled);
        button->setStyleSheet(routePanelSegmentStyle(shown == view, enabled));
        if (enabled) {
            button->setToolTip(enabledTip);
        } else {
            button->setToolTip(twoOrMore ? QStringLiteral("Not available yet") : QStringLiteral("add 2+ waypoints"));
        }
    };
    style(m_routeSegment, View::route, QStringLiteral("Waypoint editor"));
    style(m_navLogSegment, View::navLog, QStringLiteral("Per-leg flight log"));
    style(m_profileSegment, View::profile, QStringLiteral("Terrain & obstacle vertical profile"));
    RoutePanelKit::setIconButtonEnabled(m_centerRoute, twoOrMore, false);
}

void FloatingRoutePanel::refreshHeader()
{
    const std::optional<Aircraft>& aircraft = m_inputs.selectedAircraft;
    m_aircraftSelector->setAircraft(m_inputs.aircraftList, aircraft);
    // The chip is hidden when there is nothing to choose from: no aircraft, or one without
    // performance profiles. Its text and colours are then left as they were, since they are set
    // again before it is next shown.
    const bool profiles = aircraft && !aircraft->performanceProfiles.empty();
    m_profileChip->setVisible(profiles);
    if (profiles) {
        const std::optional<QString> selected = m_inputs.flightPlan ? m_inputs.flightPlan->selectedProfileName : std::nullopt;
        // No selected name stands for the base performance, shown as "Base" in grey; a named
        // profile is shown in the accent colour.
        m_profileChip->setText(selected.value_or(QStringLiteral("Base")));
        m_profileChip->setIcon(MaterialIcons::icon(QStringLiteral("speed"), QColor::fromRgba(selected ? RoutePanelKit::accent : 0xFF94A3B8)));
        m_profileChip->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 12px; padding: 0 8px;"
                                                    " background: %3; font-size: 12px; font-weight: 600; }")
                                         .arg(selected ? QStringLiteral("#D946EF") : QStringLiteral("#94A3B8"),
                                              selected ? AppTheme::rgba(RoutePanelKit::accent, 0.5) : QStringLiteral("#334155"),
                                              selected ? AppTheme::rgba(RoutePanelKit::accent, 0.12) : QStringLiteral("transparent")));
    }
    const std::optional<int> altitude = m_inputs.flightPlan ? m_inputs.flightPlan->cruiseAltitude : std::nullopt;
    m_altitudeInput->setValues(altitude, windsForDeparture(), waypoints());
    // The returned task is dropped on purpose: a QCoro task starts at once and keeps running
    // without its handle. The header does not wait for the lookup.
    refreshVariation();
}

// Runs on each header refresh but starts a lookup only when the points differ from the last ones
// looked up. Both start out empty, so a panel without a route looks up nothing.
QCoro::Task<void> FloatingRoutePanel::refreshVariation()
{
    std::vector<Waypoint> points = waypoints();
    if (points == m_variationPoints) {
        co_return;
    }
    // Stored before the wait, so that further refreshes with the same route do not start a second
    // lookup while this one is under way.
    m_variationPoints = points;
    // Each lookup remembers its number. If route A starts run 1 and route B starts run 2 before A
    // is answered, A's late answer finds 1 against 2 and is dropped.
    const quint64 run = ++m_variationRun;
    QPointer<FloatingRoutePanel> self(this);
    // Until the lookup answers the rule falls back to the true course rather than a stale route's.
    m_altitudeInput->setMagneticVariation(std::nullopt);
    auto looking = routeMagneticVariation(m_searchService, std::move(points));
    const std::optional<double> variation = co_await std::move(looking);
    // The QPointer must be tested first, because m_variationRun is a member and cannot be read
    // once the panel is gone.
    if (self && run == m_variationRun) {
        m_altitudeInput->setMagneticVariation(variation);
    }
}

QMenu* FloatingRoutePanel::openProfileMenu()
{
    if (!m_inputs.selectedAircraft || m_inputs.selectedAircraft->performanceProfiles.empty()) {
        return nullptr;
    }
    // A closed menu deletes itself and the QPointer then becomes null, so this finds a menu only
    // if it still exists. It is removed before a new one takes its place.
    if (m_profileMenu) {
        m_profileMenu->deleteLater();
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("route_profile_menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::optional<QString> selected = m_inputs.flightPlan ? m_inputs.flightPlan->selectedProfileName : std::nullopt;
    const auto add = [&](const QString& text, std::optional<QString> name) {
        QAction* action = menu->addAction(text);
        // Both sides are optionals, so "Base" (no name) is marked when no profile is selected. An
        // aircraft profile that happens to be called "Base" has a name and stays a separate entry.
        const bool current = name == selected;
        if (current) {
            QFont font = action->font();
            font.setWeight(QFont::DemiBold);
            action->setFont(font);
            action->setIcon(MaterialIcons::icon(QStringLiteral("check"), QColor::fromRgba(RoutePanelKit::accent)));
        }
        connect(action, &QAction::triggered, this, [this, name] {
            if (m_callbacks.onProfileSelected) {
                m_callbacks.onProfileSelected(name);
            }
        });
    };
    add(QStringLiteral("Base"), std::nullopt);
    for (const PerformanceProfile& profile : m_inputs.selectedAircraft->performanceProfiles) {
        add(profile.name, profile.name);
    }
    // popup() returns at once, so the choice arrives later through the triggered handlers. The
    // menu opens at the chip's lower left corner.
    menu->popup(m_profileChip->mapToGlobal(QPoint(0, m_profileChip->height())));
    m_profileMenu = menu;
    return menu;
}

void FloatingRoutePanel::refreshDeparture()
{
    m_departureLabel->setText(NavLogTexts::departureTimeLabel(m_departureTime, m_clock.now()));
    m_departureReset->setVisible(m_departureTime.has_value());
}

void FloatingRoutePanel::refreshStats()
{
    // Exactly one of the two rows is visible. The early return below also guarantees that a plan
    // exists where the figures are calculated.
    const bool valid = m_inputs.flightPlan && m_inputs.flightPlan->hasValidRoute();
    m_stats->setVisible(valid);
    m_emptyStats->setVisible(!valid);
    if (!valid) {
        return;
    }
    const std::optional<WindsAloftForecast> winds = windsForDeparture();
    // The aircraft and the winds are passed as pointers that may be null. They point into m_inputs
    // and to the local forecast, so they are good only for the duration of the call.
    const Aircraft* aircraft = m_inputs.selectedAircraft ? &*m_inputs.selectedAircraft : nullptr;
    m_stats->setStats(m_inputs.flightPlan->calculateStats(aircraft, winds ? &*winds : nullptr), aircraft != nullptr);
}

void FloatingRoutePanel::refreshViews()
{
    const View shown = shownView();
    // The log is made at its first showing and then kept, unlike the profile. Its callbacks go
    // through the panel's own setters, so the log and the route view's departure row work from the
    // same departure time.
    if (shown == View::navLog && !m_navLog) {
        NavLogViewCallbacks callbacks;
        // This comes back round: setReserveType() calls refreshViews(), which calls the log's
        // setInputs() while the log's callback is still running.
        callbacks.onReserveTypeChanged = [this](FuelReserveType type) { setReserveType(type); };
        callbacks.onPickDepartureTime = [this] { pickDepartureTime(); };
        callbacks.onResetDepartureTime = [this] { setDepartureTime(std::nullopt); };
        m_navLog = new NavLogView(m_clock, m_viewServices.share, std::move(callbacks));
        m_views->addWidget(m_navLog);
    }
    // The profile lives while it is shown: each showing loads anew, and leaving it stops its loads.
    if (shown == View::profile && !m_profile && m_viewServices.profileHolder) {
        auto* scroll = new RoutePanelScrollPage;
        scroll->setObjectName(QStringLiteral("route_profile_scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
        // The holder function is called anew for each profile view, that is, each time the profile
        // is opened after another view.
        m_profile = new RouteProfileView(m_viewServices.profileHolder());
        scroll->setWidget(m_profile);
        // A loaded profile is taller than the loading message: the host places the panel again.
        connect(m_profile, &RouteProfileView::contentChanged, this, [this] {
            m_views->updateGeometry();
            Q_EMIT preferredHeightChanged();
        });
        m_profilePage = scroll;
        m_views->addWidget(scroll);
    } else if (shown != View::profile && m_profilePage) {
        // Removing a page from the stack does not delete it, hence the deleteLater(). The profile
        // view is a child of the scroll page and goes with it, so both pointers are cleared
        // together and the next showing builds a new pair.
        m_views->removeWidget(m_profilePage);
        m_profilePage->deleteLater();
        m_profilePage = nullptr;
        m_profile = nullptr;
    }
    // The chosen page exists by now: shownView() returns the profile only with a holder present,
    // and the blocks above have made the log or profile if it was missing.
    QWidget* page = shown == View::navLog ? static_cast<QWidget*>(m_navLog) : shown == View::profile ? m_profilePage : m_routeView;
    // Only the shown page counts towards the panel's height.
    for (int i = 0; i < m_views->count(); ++i) {
        QWidget* each = m_views->widget(i);
        // A stacked layout asks for the largest of its pages but counts an Ignored size as zero.
        // With a route page of 300 and a log of 700, showing the route asks for 300; without this
        // it would ask for 700.
        each->setSizePolicy(each == page ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                            each == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    m_views->setCurrentWidget(page);
    // Only the shown page receives inputs. A hidden log keeps its old ones until it is shown
    // again, when this same step brings it up to date.
    if (shown == View::navLog) {
        NavLogViewInputs inputs;
        inputs.plan = m_inputs.flightPlan.value_or(EditingFlightPlan{});
        inputs.aircraft = m_inputs.selectedAircraft;
        inputs.forecast = windsForDeparture();
        inputs.departureTime = m_departureTime;
        inputs.reserveType = m_reserveType;
        inputs.fieldElevations = m_inputs.fieldElevations;
        m_navLog->setInputs(std::move(inputs));
    } else if (shown == View::profile && m_profile) {
        m_profile->setInputs(waypoints(), m_inputs.flightPlan ? m_inputs.flightPlan->cruiseAltitude : std::nullopt, m_inputs.selectedAircraft);
    }
}

// One forecast stands for the whole route, taken at the point with index size / 2: the second of
// two or three points, the third of five. There is none without points or without the host's
// lookup.
std::optional<WindsAloftForecast> FloatingRoutePanel::windsForDeparture() const
{
    const std::vector<Waypoint> route = waypoints();
    if (route.empty() || !m_inputs.windsAloftForTime) {
        return std::nullopt;
    }
    // With no departure set the clock is read at each call, so "now" moves on with time.
    const QDateTime time = m_departureTime.value_or(m_clock.now().toLocalTime());
    return m_inputs.windsAloftForTime(route[route.size() / 2].location, time);
}

void FloatingRoutePanel::setDepartureTime(std::optional<QDateTime> departure)
{
    if (departure) {
        // Clamping happens when the value is set, against the time at that moment. An empty value
        // is not clamped and goes back to "now".
        departure = DepartureTimeChooser::clamp(*departure, m_clock.now().toLocalTime());
    }
    m_departureTime = departure;
    refreshDeparture();
    // The winds, the figures and the log follow the departure.
    refreshStats();
    refreshViews();
    if (departure) {
        maybeExplainStaleWinds(*departure);
    }
}

// refresh() does not run when the host merely resizes the panel, so the close button has to be
// moved back to the corner here too.
void FloatingRoutePanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    m_close->move(width() - 36, 4);
    m_close->raise();
}

void FloatingRoutePanel::pickDepartureTime()
{
    const QDateTime now = m_clock.now().toLocalTime();
    // The stored departure may have passed since it was set, so it is clamped again before it is
    // offered. One reading of the clock serves as default, clamp and chooser limit, so the three
    // agree.
    pickDepartureFrom(this, DepartureTimeChooser::clamp(m_departureTime.value_or(now), now), now);
}

void FloatingRoutePanel::maybeExplainStaleWinds(const QDateTime& departure)
{
    const std::vector<Waypoint> route = waypoints();
    if (route.empty() || !m_inputs.windsAloftForTime) {
        return;
    }
    // Uses the same middle point as windsForDeparture(), so the warning concerns the forecast that
    // the figures and the log are given.
    const std::optional<WindsAloftForecast> forecast = m_inputs.windsAloftForTime(route[route.size() / 2].location, departure);
    // Having no forecast at all is not reported here; the warning is for a forecast whose window
    // misses the departure.
    if (!forecast || !NavLogTexts::isOutsideForUseWindow(*forecast, departure)) {
        return;
    }
    // Where no message area is found for the panel, the warning is left out and the departure
    // still applies.
    if (MessageArea* messages = MessageArea::of(this)) {
        messages->hideMessage();
        messages->showMessage(QStringLiteral("No ") + forecast->stationId +
                                  QStringLiteral(" winds aloft FOR USE window covers the selected departure — wind calculations use the "
                                                 "nearest window instead."),
                              MessageArea::Kind::warning);
    }
}

} // namespace qm
