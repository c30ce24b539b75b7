/*
 * Lays out the settings list and keeps its sync, flight detection and units rows in step with
 * state holders. The constructor builds every section once and gives the tiles closures that look
 * up the router when clicked. Each show event runs attachHolders(), which finds the holders still
 * missing, connects their change signals and draws their present state. syncDisplay(),
 * unitsSummary() and versionLine() only turn state into display values, while the render methods
 * put these into the tiles. The about, licences and data source sheets are built on demand from a
 * copy of the app info.
 */
#include "presentation/settings/settings_screen.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/flight_detection/flight_detector_bloc.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/screen_app_bar.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/settings/licenses_page.h"
#include "presentation/settings/manual_flight_detection_tile.h"
#include "presentation/settings/settings_tile.h"
#include "presentation/sync/sync_bloc.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {
namespace {

// Written as 0xAARRGGBB; the leading FF makes each colour opaque.
const QColor kSettingsAmber = QColor::fromRgba(0xFFFBBF24);
const QColor kSettingsRed = QColor::fromRgba(0xFFF87171);
const QColor kSettingsBlue = QColor::fromRgba(0xFF60A5FA);
const QColor kSettingsGreen = QColor::fromRgba(0xFF4ADE80);

// Makes a wrapping label without a parent; the layout it is added to gives it one. The pixel size
// replaces the size of the theme font, and the alpha byte of the colour is lost in name().
QLabel* settingsText(const QString& text, int pixelSize, QRgb color, bool bold = false)
{
    auto* label = new QLabel(text);
    QFont font = AppTheme::font(AppTheme::TextStyle::bodyMedium);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(color).name()));
    return label;
}

QString distanceCode(DistanceUnits u)
{
    switch (u) {
    case DistanceUnits::nm: return QStringLiteral("nm");
    case DistanceUnits::sm: return QStringLiteral("mi");
    case DistanceUnits::km: return QStringLiteral("km");
    }
    // Reached only by a value outside the enumerators, since each of them returns above. The
    // switch has no default, so a compiler can warn when a new unit is not handled.
    return {};
}
QString speedCode(SpeedUnits u)
{
    switch (u) {
    case SpeedUnits::kts: return QStringLiteral("kts");
    case SpeedUnits::mph: return QStringLiteral("mph");
    case SpeedUnits::kmh: return QStringLiteral("km/h");
    }
    return {};
}

} // namespace

// The header may be null, and the list then starts with the sync section. The info is moved into
// m_info, so the body must read the member and not the emptied parameter.
SettingsScreen::SettingsScreen(QWidget* accountHeader, AppInfo info, QWidget* parent) : QWidget(parent), m_info(std::move(info))
{
    setObjectName(QStringLiteral("settings_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new ScreenAppBar(QStringLiteral("Settings"), std::nullopt));

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settings_scroll"));
    // Lets the scroll area resize the content to its own width; otherwise the content would keep
    // its own size and not follow the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(8, 16, 8, 24);
    column->setSpacing(0);

    if (accountHeader) {
        // The layout hands the header to the body widget, which deletes it along with the screen.
        column->addWidget(accountHeader);
    }

    m_syncSection = new QWidget;
    m_syncSection->setObjectName(QStringLiteral("settings_sync_section"));
    auto* syncColumn = new QVBoxLayout(m_syncSection);
    syncColumn->setContentsMargins(0, 0, 0, 0);
    syncColumn->setSpacing(0);
    syncColumn->addWidget(new SettingsSectionTitle(QStringLiteral("Sync")));
    m_syncTile = new SettingsTile(QStringLiteral("cloud_done"), QStringLiteral("Cloud Sync"), QString(), false);
    m_syncTile->setObjectName(QStringLiteral("settings_sync_tile"));
    // This tile has no click action, so keyboard focus passes over it.
    m_syncTile->setFocusPolicy(Qt::NoFocus);
    syncColumn->addWidget(m_syncTile);
    m_syncSection->hide(); // until the sync holder has read its state
    column->addWidget(m_syncSection);

    // Returns a click action for a route. The path is captured by value because the action
    // outlives this call, and the router is looked up at the click, so none has to exist during
    // construction. Without a router the click does nothing.
    const auto push = [this](const QString& path) {
        return [this, path] {
            if (AppRouter* router = AppRouter::of(this)) {
                router->push(path);
            }
        };
    };
    // The same kind of action for the routes opened with go() instead of push(): logbook,
    // checklists and scratchpad.
    const auto go = [this](const QString& path) {
        return [this, path] {
            if (AppRouter* router = AppRouter::of(this)) {
                router->go(path);
            }
        };
    };

    column->addWidget(new SettingsSectionTitle(QStringLiteral("My Aircraft & Pilots")));
    addTile(column, QStringLiteral("flight"), QStringLiteral("Aircraft Profiles"), QStringLiteral("Manage your aircraft and performance data"),
            QStringLiteral("settings_aircraft_tile"), push(QStringLiteral("/settings/aircraft")));
    addTile(column, QStringLiteral("person_outline"), QStringLiteral("Pilot Profiles"), QStringLiteral("Pilot name & phone filed with flight plans"),
            QStringLiteral("settings_pilots_tile"), push(QStringLiteral("/settings/pilots")));

    column->addWidget(new SettingsSectionTitle(QStringLiteral("Flight Logbook")));
    addTile(column, QStringLiteral("book"), QStringLiteral("Flight Logbook"), QStringLiteral("Log flights and track pilot currency"),
            QStringLiteral("settings_logbook_tile"), go(QStringLiteral("/logbook")));
    m_manualRecording = new ManualFlightDetectionTile;
    // Stays hidden until attachHolders() finds a detector that can answer it.
    m_manualRecording->hide();
    column->addWidget(m_manualRecording);

    column->addWidget(new SettingsSectionTitle(QStringLiteral("Checklists")));
    addTile(column, QStringLiteral("checklist"), QStringLiteral("My Checklists"), QStringLiteral("Create and manage flight checklists"),
            QStringLiteral("settings_checklists_tile"), go(QStringLiteral("/checklists")));

    column->addWidget(new SettingsSectionTitle(QStringLiteral("Scratchpad")));
    addTile(column, QStringLiteral("edit_note"), QStringLiteral("Scratchpad"), QStringLiteral("Quick notes for clearances, ATIS, and frequencies"),
            QStringLiteral("key_settings_scratchpad_tile"), go(QStringLiteral("/scratchpad")));

    column->addWidget(new SettingsSectionTitle(QStringLiteral("Waypoints")));
    addTile(column, QStringLiteral("flag"), QStringLiteral("My Waypoints"), QStringLiteral("Manage saved off-airport waypoints"),
            QStringLiteral("settings_waypoints_tile"), push(QStringLiteral("/waypoints")));

    column->addWidget(new SettingsSectionTitle(QStringLiteral("Data")));
    addTile(column, QStringLiteral("download"), QStringLiteral("Data Management"), QStringLiteral("Download charts and navigation data"),
            QStringLiteral("settings_data_tile"), push(QStringLiteral("/settings/data")));

    column->addWidget(new SettingsSectionTitle(QStringLiteral("ADS-B / Traffic")));
    addTile(column, QStringLiteral("flight"), QStringLiteral("ADS-B Receiver"), QStringLiteral("Configure Stratux connection"),
            QStringLiteral("settings_adsb_tile"), push(QStringLiteral("/settings/adsb")));

    column->addWidget(new SettingsSectionTitle(QStringLiteral("Display")));
    addTile(column, QStringLiteral("dashboard"), QStringLiteral("Map Info Boxes"), QStringLiteral("Configure which data to show on the map"),
            QStringLiteral("settings_info_boxes_tile"), push(QStringLiteral("/settings/info-boxes")));
    addTile(column, QStringLiteral("push_pin"), QStringLiteral("Quick Access"), QStringLiteral("Pin tools like checklists to the navigation bar"),
            QStringLiteral("settings_quick_access_tile"), push(QStringLiteral("/settings/quick-access")));
    // The pointer is kept because renderUnits() rewrites the subtitle. Until a preferences holder
    // is found, the row shows the units of a default UserPreferences.
    m_unitsTile = addTile(column, QStringLiteral("straighten"), QStringLiteral("Units"), unitsSummary(UserPreferences{}),
                          QStringLiteral("settings_units_tile"), push(QStringLiteral("/settings/units")));

    auto* about = new QWidget;
    about->setObjectName(QStringLiteral("settings_about_section"));
    auto* aboutColumn = new QVBoxLayout(about);
    aboutColumn->setContentsMargins(0, 0, 0, 0);
    aboutColumn->setSpacing(0);
    aboutColumn->addWidget(new SettingsSectionTitle(QStringLiteral("About")));
    // The action reads m_info when clicked, whereas the subtitle is fixed with the value it has
    // now.
    addTile(aboutColumn, QStringLiteral("info_outline"), QStringLiteral("About Quillmarsh"), versionLine(m_info),
            QStringLiteral("key_settings_about_tile"), [this] { showAboutDialog(this, m_info); });
    addTile(aboutColumn, QStringLiteral("article"), QStringLiteral("Data Sources"), QStringLiteral("FAA, NWS, OpenStreetMap data attribution"),
            QStringLiteral("key_settings_data_sources_tile"), [this] { showDataSourcesSheet(this, m_info); });
    column->addWidget(about);
    // Takes up the spare height, so the rows stay together at the top when the window is taller
    // than the list.
    column->addStretch();

    // setWidget() takes ownership of the wrapper. It comes after the rows were added because the
    // body is complete only here.
    scroll->setWidget(new ConstrainedContent(body));
    outer->addWidget(scroll, 1);
}

// Creates a clickable row at the end of the given column and returns it for callers that change it
// later. The key becomes the object name by which the row can be found.
SettingsTile* SettingsScreen::addTile(QVBoxLayout* column, const QString& icon, const QString& title, const QString& subtitle,
                                      const QString& key, std::function<void()> onTap)
{
    auto* tile = new SettingsTile(icon, title, subtitle);
    tile->setObjectName(key);
    // With the screen as context, the connection ends when either the tile or the screen is
    // destroyed, so an action that captured the screen cannot run after it.
    connect(tile, &QPushButton::clicked, this, std::move(onTap));
    column->addWidget(tile);
    return tile;
}

// Changes only the visibility; the connections to the detector are made in attachHolders().
void SettingsScreen::setDetectionModeWired(bool wired) { m_manualRecording->setVisible(wired); }

void SettingsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs at every show and not once in the constructor, so a holder that could not be found at
    // first gets another chance at the next show.
    attachHolders();
}

void SettingsScreen::attachHolders()
{
    // The null test on each holder makes its connections happen once. Without it, every return to
    // the screen would connect again and each change would be handled several times.
    if (!m_sync) {
        m_sync = HolderScope::find<SyncBloc>(this);
        if (m_sync) {
            connect(m_sync, &SyncBloc::stateChanged, this, &SettingsScreen::renderSync);
            // The signal reports only later changes, so the present state has to be drawn here
            // once.
            renderSync();
        }
    }
    if (!m_detector) {
        m_detector = HolderScope::find<FlightDetectorBloc>(this);
        if (m_detector) {
            // The lambdas below capture this local pointer, so they do not depend on the member.
            FlightDetectorBloc* detector = m_detector;
            // The detector is the context object, so the connection ends with it and the captured
            // pointer is not used after its destruction. A request from the tile becomes an event;
            // the tile is then set from the detector's state.
            connect(m_manualRecording, &ManualFlightDetectionTile::detectionModeRequested, detector,
                    [detector](bool manual) { detector->add(SetDetectionMode{manual}); });
            const auto follow = [this, detector] { m_manualRecording->setManualMode(detector->state().isManualMode); };
            connect(detector, &FlightDetectorBloc::stateChanged, this, follow);
            // The tile takes over the present mode before it becomes visible, so it does not first
            // appear with a wrong setting.
            follow();
            setDetectionModeWired(true);
        }
    }
    if (!m_preferences) {
        m_preferences = HolderScope::find<PreferencesBloc>(this);
        if (m_preferences) {
            connect(m_preferences, &PreferencesBloc::stateChanged, this, &SettingsScreen::renderUnits);
            // Replaces the default units that the constructor put into the row.
            renderUnits();
        }
    }
}

// Picks icon, colour and text for a sync state. Being offline outranks the status: offline with 3
// pending changes and status error gives "Offline - using cached data (3 pending)" in amber, not
// "Sync error".
SettingsScreen::SyncDisplay SettingsScreen::syncDisplay(const SyncState& state)
{
    if (!state.isOnline) {
        QString text = QStringLiteral("Offline - using cached data");
        // With nothing pending the bracketed count is left out.
        if (state.pendingCount >= 1) {
            text += QStringLiteral(" (") + QString::number(state.pendingCount) + QStringLiteral(" pending)");
        }
        return {QStringLiteral("cloud_off"), kSettingsAmber, text};
    }
    switch (state.status) {
    case SyncStatus::error: return {QStringLiteral("cloud_off"), kSettingsRed, QStringLiteral("Sync error")};
    // Reached only when isOnline is true while the status still says offline, because the branch
    // above has dealt with the rest.
    case SyncStatus::offline: return {QStringLiteral("cloud_off"), kSettingsAmber, QStringLiteral("Offline")};
    case SyncStatus::syncing: return {QStringLiteral("cloud_sync"), kSettingsBlue, QStringLiteral("Syncing...")};
    case SyncStatus::synced: return {QStringLiteral("cloud_done"), kSettingsGreen, QStringLiteral("All data synced")};
    case SyncStatus::pending:
        // Only a count of exactly 1 takes the singular: "1 change pending", but "4 changes
        // pending".
        return {QStringLiteral("cloud_upload"), kSettingsAmber,
                QString::number(state.pendingCount) + QStringLiteral(" change") + (state.pendingCount == 1 ? QString() : QStringLiteral("s"))
                    + QStringLiteral(" pending")};
    }
    return {};
}

void SettingsScreen::renderSync()
{
    if (!m_sync) {
        return;
    }
    const SyncState& state = m_sync->state();
    // Before the holder has read its state the section is hidden, and the tile is left untouched,
    // as the values would mean nothing yet.
    m_syncSection->setVisible(state.isInitialized);
    if (!state.isInitialized) {
        return;
    }
    const SyncDisplay display = syncDisplay(state);
    // An icon name without a codepoint in the icon font is replaced by a plain cloud.
    const QString iconName = MaterialIcons::codepoint(display.icon) ? display.icon : QStringLiteral("cloud");
    m_syncTile->setIcon(iconName, display.color);
    m_syncTile->setSubtitle(display.subtitle);
    m_syncTile->setSubtitleColor(display.color);
    // Chooses what stands at the end of the tile. Pending changes come before the running sync:
    // online with 2 pending and status syncing keeps the button, and the spinner appears once the
    // count is 0.
    if (state.isOnline && state.pendingCount > 0) {
        // The object name tells which widget is in place. If it is already the button it is kept;
        // otherwise every state change would build a new one, even in the middle of a press.
        if (!m_syncTile->trailing() || m_syncTile->trailing()->objectName() != QStringLiteral("settings_sync_now")) {
            auto* button = new QPushButton(QStringLiteral("Sync Now"));
            button->setObjectName(QStringLiteral("settings_sync_now"));
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            button->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; padding: 6px 12px;").arg(QColor::fromRgba(AppTheme::accent).name()));
            // The handler reads m_sync at the click instead of relying on the value from when the
            // button was made.
            connect(button, &QPushButton::clicked, this, [this] {
                if (m_sync) {
                    m_sync->add(SyncNow{});
                }
            });
            m_syncTile->setTrailing(button);
        }
    } else if (state.status == SyncStatus::syncing) {
        // The same test for the spinner: a new one at each state change would start its animation
        // from the beginning.
        if (!m_syncTile->trailing() || m_syncTile->trailing()->objectName() != QStringLiteral("settings_sync_spinner")) {
            auto* spinner = new CircularProgressIndicator(kSettingsBlue);
            spinner->setObjectName(QStringLiteral("settings_sync_spinner"));
            spinner->setFixedSize(20, 20);
            m_syncTile->setTrailing(spinner);
        }
    } else {
        // Reached when no sync is running and there is nothing that could be sent now, either
        // because the count is 0 or because the device is offline.
        m_syncTile->setTrailing(nullptr);
    }
}

QString SettingsScreen::unitsSummary(const UserPreferences& p)
{
    // The order is distance, altitude, speed, temperature, for example "nm, ft, kts, °C". Altitude
    // and temperature are tested against one unit each, so a further enumerator would show as "m"
    // or "°F" until it is handled here.
    return QStringList{distanceCode(p.distanceUnits), p.altitudeUnits == AltitudeUnits::ft ? QStringLiteral("ft") : QStringLiteral("m"),
                       speedCode(p.speedUnits), p.temperatureUnits == TemperatureUnits::c ? QStringLiteral("°C") : QStringLiteral("°F")}
        .join(QStringLiteral(", "));
}

void SettingsScreen::renderUnits()
{
    // Without a holder the subtitle keeps its earlier text.
    if (m_preferences) {
        m_unitsTile->setSubtitle(unitsSummary(m_preferences->state().preferences));
    }
}

QString SettingsScreen::versionLine(const AppInfo& info)
{
    // An empty version means that it is not known yet, and dots stand in for it. The about dialog
    // makes the same choice on its own, so change both together.
    if (info.version.isEmpty()) {
        return QStringLiteral("Version ...");
    }
    return QStringLiteral("Version ") + info.fullVersion();
}

void SettingsScreen::showAboutDialog(QWidget* context, const AppInfo& info)
{
    AdaptiveSheet::Options options;
    options.dialogMaxWidth = 440;
    options.dialogMaxHeight = 460;
    // The builder captures the info by value, so it does not depend on how long the caller's
    // reference stays valid.
    AdaptiveSheet::open(context, [info](AdaptiveSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("settings_about_dialog"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(24, 24, 24, 16);
        column->setSpacing(12);
        auto* titleRow = new QHBoxLayout;
        auto* plane = new QLabel;
        plane->setPixmap(MaterialIcons::icon(QStringLiteral("flight"), QColor::fromRgba(AppTheme::accent)).pixmap(28, 28));
        titleRow->addWidget(plane);
        // The stretch factor of 1 gives the title the rest of the row, which keeps the icon at its
        // own width on the left.
        titleRow->addWidget(settingsText(QStringLiteral("Quillmarsh"), 20, AppTheme::title, true), 1);
        column->addLayout(titleRow);
        const QString full = info.version.isEmpty() ? QStringLiteral("...") : info.fullVersion();
        auto* version = settingsText(QStringLiteral("Version ") + full, 13, AppTheme::muted);
        version->setObjectName(QStringLiteral("settings_about_version"));
        column->addWidget(version);
        column->addWidget(settingsText(QStringLiteral("Electronic Flight Bag for VFR and IFR flying: moving map, charts, weather, "
                                                      "flight planning, and more."), 14, AppTheme::body));
        column->addWidget(settingsText(QStringLiteral("Not a substitute for official flight information. Verify all data against "
                                                      "current official sources before flight."), 14, AppTheme::body));
        // The year comes from the system clock when the dialog is built.
        column->addWidget(settingsText(QStringLiteral("© ") + QString::number(QDate::currentDate().year()) + u' ' + info.companyName,
                                       12, AppTheme::muted));
        auto* actions = new QHBoxLayout;
        actions->addStretch();
        auto* licenses = new QPushButton(QStringLiteral("Open-source licenses"));
        licenses->setObjectName(QStringLiteral("key_about_licenses"));
        auto* close = new QPushButton(QStringLiteral("Close"));
        close->setObjectName(QStringLiteral("settings_about_close"));
        close->setDefault(true);
        actions->addWidget(licenses);
        actions->addWidget(close);
        column->addLayout(actions);
        // The sheet is the context object, so the captured reference is used only while the sheet
        // exists. The licences open with the sheet's parent as context and not the sheet itself,
        // and nothing here closes the about dialog first.
        QObject::connect(licenses, &QPushButton::clicked, &sheet, [&sheet, info] { showLicenses(sheet.parentWidget(), info); });
        QObject::connect(close, &QPushButton::clicked, &sheet, [&sheet] { sheet.pop(true); });
        return content;
    }, options);
}

void SettingsScreen::showLicenses(QWidget* context, const AppInfo& info)
{
    AdaptiveSheet::Options options;
    options.dialogMaxWidth = 640;
    options.dialogMaxHeight = 640;
    options.initialChildSize = 0.9;
    // Captures the info by value as the about dialog does. The builder leaves its sheet argument
    // unnamed because the page is given nothing but the info.
    AdaptiveSheet::open(context, [info](AdaptiveSheet&) -> QWidget* { return new LicensesPage(info); }, options);
}

void SettingsScreen::showDataSourcesSheet(QWidget* context, const AppInfo& info)
{
    AdaptiveSheet::Options options;
    options.initialChildSize = 0.8;
    options.dialogMaxHeight = 720;
    AdaptiveSheet::open(context, [info](AdaptiveSheet&) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("key_settings_data_sources_sheet"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(0);
        column->addWidget(settingsText(QStringLiteral("Data Sources"), 18, AppTheme::title, true));
        column->addSpacing(4);
        column->addWidget(settingsText(QStringLiteral("Quillmarsh is built on data from these providers:"), 13, AppTheme::bodyWeak));
        // Built anew at each opening because one entry depends on the info: the traffic provider's
        // name serves as its title and again inside its description. The order here is the order
        // on screen.
        const std::pair<QString, QString> entries[] = {
            {QStringLiteral("Federal Aviation Administration (FAA)"),
             QStringLiteral("Aeronautical data from the 28-day subscription: NASR (airports, navaids, airspace), CIFP procedures, "
                            "d-TPP approach plates, and the Digital Obstacle File.")},
            {QStringLiteral("FAA NOTAM Management Service"), QStringLiteral("NOTAMs and Temporary Flight Restrictions (TFRs).")},
            {QStringLiteral("NWS / Aviation Weather Center"),
             QStringLiteral("METARs, TAFs, SIGMETs/AIRMETs, PIREPs, radar, and winds aloft forecasts.")},
            {QStringLiteral("OpenStreetMap"),
             QStringLiteral("Base map data © OpenStreetMap contributors, available under the Open Database License (ODbL).")},
            {info.trafficProviderName, QStringLiteral("Internet-sourced ADS-B traffic data © ") + info.trafficProviderName
                                           + QStringLiteral(" contributors, available under the Open Database License (ODbL).")},
            {QStringLiteral("FBO & fuel price data"),
             QStringLiteral("FBO details and baseline fuel prices compiled from publicly available airport directories. Fuel prices may "
                            "include updates reported by Quillmarsh pilots.")},
        };
        for (const auto& [title, description] : entries) {
            // The 8 above and the 8 below each entry add up to 16 between neighbours, while 2
            // keeps a title close to its own description.
            column->addSpacing(8);
            column->addWidget(settingsText(title, 14, AppTheme::title, true));
            column->addSpacing(2);
            auto* text = settingsText(description, 12, AppTheme::bodyWeak);
            // setStyleSheet() replaces the whole sheet, so the rule is appended to the existing
            // text; setting it alone would lose the colour from settingsText().
            text->setStyleSheet(text->styleSheet() + QStringLiteral(" line-height: 140%;"));
            column->addWidget(text);
            column->addSpacing(8);
        }
        // Keeps the entries at the top when the sheet is taller than its content.
        column->addStretch();
        return content;
    }, options);
}

} // namespace qm
