#include "presentation/adsb/adsb_settings_screen.h"

#include "core/preferences/preferences_store.h"
#include "presentation/adsb/adsb_radar_bloc.h"
#include "presentation/adsb/adsb_settings_parts.h"
#include "presentation/adsb/traffic_bloc.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/screen_app_bar.h"
#include "presentation/common/toggle_switch.h"
#include "presentation/location/location_bloc.h"
#include "presentation/weather/weather_bloc.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {

namespace {

QString sourceStored(TrafficSource source) { return source == TrafficSource::gdl90 ? QStringLiteral("gdl90") : QStringLiteral("opensky"); }

} // namespace

AdsbSettingsScreen::AdsbSettingsScreen(AdsbSettingsServices services, QWidget* parent)
    : QWidget(parent), m_services(services), m_traffic(&services.traffic), m_location(&services.location),
      m_weather(&services.weather), m_radar(&services.radar)
{
    setObjectName(QStringLiteral("adsb_settings_screen"));
    buildUi();
    connect(m_traffic, &BlocBase::stateChanged, this, &AdsbSettingsScreen::render);
    connect(m_location, &BlocBase::stateChanged, this, &AdsbSettingsScreen::render);
    connect(m_weather, &BlocBase::stateChanged, this, &AdsbSettingsScreen::render);
    loadSettings();
}

AdsbSettingsScreen::~AdsbSettingsScreen() = default;

std::optional<QString> AdsbSettingsScreen::validatePort(const QString& text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong port = text.toLongLong(&ok);
    if (!ok) {
        return QStringLiteral("Must be a number");
    }
    if (port < 1 || port > 65535) {
        return QStringLiteral("Must be 1–65535");
    }
    return std::nullopt;
}

QString AdsbSettingsScreen::formatTimestamp(const QDateTime& time, const QDateTime& now)
{
    const qint64 seconds = time.secsTo(now);
    if (seconds < 2) {
        return QStringLiteral("Just now");
    }
    if (seconds < 60) {
        return QStringLiteral("%1s ago").arg(seconds);
    }
    const qint64 minutes = seconds / 60;
    if (minutes > 59) {
        return QStringLiteral("%1h ago").arg(minutes / 60);
    }
    return QStringLiteral("%1m ago").arg(minutes);
}

void AdsbSettingsScreen::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new ScreenAppBar(QStringLiteral("ADS-B Receiver"), QStringLiteral("/settings")));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    m_body = body;
    body->installEventFilter(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 24);
    column->setSpacing(0);

    // 1. Traffic source.
    {
        QVBoxLayout* rows = adsbSection(column, QStringLiteral("Traffic Source"), nullptr);
        auto* group = new QButtonGroup(this);
        m_sourceOpenSky = adsbChoice(rows, group, QStringLiteral("key_adsb_source_opensky"), QStringLiteral("Internet ADS-B"),
                                     QStringLiteral("Live online ADS-B traffic"));
        m_sourceGdl90 = adsbChoice(rows, group, QStringLiteral("key_adsb_source_gdl90"), QStringLiteral("ADS-B Receiver (GDL90)"),
                                   QStringLiteral("Stratux, ForeFlight Sentry, or compatible device"));
        connect(m_sourceOpenSky, &QRadioButton::clicked, this, [this] { selectSource(TrafficSource::openSky); });
        connect(m_sourceGdl90, &QRadioButton::clicked, this, [this] { selectSource(TrafficSource::gdl90); });
    }

    // 2. Receiver connection.
    {
        QVBoxLayout* rows = adsbSection(column, QStringLiteral("Receiver Connection"), &m_receiverSection);
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("adsb_status_box"));
        box->setStyleSheet(QStringLiteral("QFrame#adsb_status_box { background: %1; border-radius: 8px; }").arg(adsbColorName(AppTheme::background)));
        auto* boxRows = new QVBoxLayout(box);
        boxRows->setContentsMargins(12, 10, 12, 10);
        boxRows->setSpacing(6);
        boxRows->addWidget(adsbText(QStringLiteral("STATUS"), AppTheme::bodyWeak, 11, true));
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        m_statusIcon = adsbIcon(QStringLiteral("link_off"), kAdsbGrey);
        line->addWidget(m_statusIcon, 0, Qt::AlignTop);
        m_statusText = adsbText(QString(), kAdsbGrey, 15, true);
        m_statusText->setObjectName(QStringLiteral("key_adsb_status_text"));
        m_statusText->setMinimumHeight(22);
        line->addWidget(m_statusText, 1);
        boxRows->addLayout(line);
        rows->addWidget(box);
        m_errorHint = adsbText(QStringLiteral("Check that your device is connected to the receiver's WiFi network, then try again."),
                               AppTheme::bodyWeak, 13);
        m_errorHint->setObjectName(QStringLiteral("key_adsb_error_hint"));
        rows->addWidget(m_errorHint);
        m_connectButton = adsbWideButton(QStringLiteral("key_adsb_connect"));
        connect(m_connectButton, &QPushButton::clicked, this, [this] {
            if (m_traffic && m_traffic->state().connectionState == Gdl90ConnectionState::connected) {
                disconnectSource();
            } else {
                connectSource();
            }
        });
        rows->addWidget(m_connectButton);

        m_advancedToggle = new QToolButton;
        m_advancedToggle->setObjectName(QStringLiteral("key_adsb_advanced"));
        m_advancedToggle->setText(QStringLiteral("Advanced"));
        m_advancedToggle->setCheckable(true);
        m_advancedToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_advancedToggle->setIcon(MaterialIcons::icon(QStringLiteral("expand_more"), QColor::fromRgba(AppTheme::body)));
        m_advancedToggle->setCursor(Qt::PointingHandCursor);
        m_advancedToggle->setToolTip(QStringLiteral("Show the receiver's port"));
        m_advancedToggle->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; border: none; font-size: 14px; }")
                                            .arg(adsbColorName(AppTheme::body)));
        rows->addWidget(m_advancedToggle, 0, Qt::AlignLeft);
        m_advanced = new QWidget;
        auto* adv = new QVBoxLayout(m_advanced);
        adv->setContentsMargins(0, 0, 0, 0);
        adv->setSpacing(4);
        adv->addWidget(adsbText(QStringLiteral("UDP Listen Port"), AppTheme::bodyWeak, 13));
        m_portField = new QLineEdit;
        m_portField->setObjectName(QStringLiteral("key_adsb_port_field"));
        m_portField->setPlaceholderText(QStringLiteral("4000"));
        m_portField->setInputMethodHints(Qt::ImhDigitsOnly);
        m_portField->setMaxLength(10);
        m_portField->setText(QStringLiteral("4000"));
        m_portField->setMinimumHeight(40);
        m_portField->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                                                  " padding: 0 10px; font-size: 15px; }"
                                                  "QLineEdit:read-only { color: %4; }")
                                       .arg(adsbColorName(AppTheme::raised), adsbColorName(AppTheme::title), adsbColorName(AppTheme::raised),
                                            adsbColorName(AppTheme::muted)));
        adv->addWidget(m_portField);
        m_portError = adsbText(QString(), AppTheme::error, 12);
        m_portError->setObjectName(QStringLiteral("key_adsb_port_error"));
        adv->addWidget(m_portError);
        rows->addWidget(m_advanced);
        m_advanced->setVisible(false);
        connect(m_advancedToggle, &QToolButton::toggled, this, [this](bool open) {
            m_advanced->setVisible(open);
            m_advancedToggle->setIcon(
                MaterialIcons::icon(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), QColor::fromRgba(AppTheme::body)));
        });
        connect(m_portField, &QLineEdit::textEdited, this, [this] {
            render();
            saveSettings();
        });
        connect(m_portField, &QLineEdit::returnPressed, this, [this] { saveSettings(); });
    }

    // 3. Internet traffic.
    {
        QVBoxLayout* rows = adsbSection(column, QStringLiteral("OpenSky Network"), &m_openSkySection);
        auto* info = new QHBoxLayout;
        info->setSpacing(12);
        info->addWidget(adsbIcon(QStringLiteral("public"), AppTheme::accent, 24), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(adsbText(QStringLiteral("Internet Traffic"), AppTheme::title, 15, true));
        texts->addWidget(adsbText(QStringLiteral("Uses OpenSky Network API\nRequires internet connection"), AppTheme::bodyWeak, 13));
        info->addLayout(texts, 1);
        rows->addLayout(info);
        m_openSkyButton = adsbWideButton(QStringLiteral("key_adsb_opensky_button"));
        connect(m_openSkyButton, &QPushButton::clicked, this, [this] {
            if (m_traffic && m_traffic->state().activeSource == TrafficSource::openSky) {
                disconnectSource();
            } else {
                connectSource();
            }
        });
        rows->addWidget(m_openSkyButton);
    }

    // 4. GPS source.
    {
        QVBoxLayout* rows = adsbSection(column, QStringLiteral("GPS Source"), &m_gpsSection);
        auto* group = new QButtonGroup(this);
        m_gpsDevice = adsbChoice(rows, group, QStringLiteral("key_adsb_gps_device"), QStringLiteral("Device GPS"),
                                 QStringLiteral("Use phone/tablet built-in GPS"));
        m_gpsReceiver = adsbChoice(rows, group, QStringLiteral("key_adsb_gps_gdl90"), QStringLiteral("ADS-B Receiver GPS"),
                                   QStringLiteral("Connect to receiver first"), &m_gpsReceiverNote);
        connect(m_gpsDevice, &QRadioButton::clicked, this, [this] { selectGpsSource(GpsSource::device); });
        connect(m_gpsReceiver, &QRadioButton::clicked, this, [this] { selectGpsSource(GpsSource::gdl90Ownship); });
    }

    // 5. Weather source.
    {
        QVBoxLayout* rows = adsbSection(column, QStringLiteral("Weather Source"), &m_weatherSection);
        auto* group = new QButtonGroup(this);
        m_weatherInternet = adsbChoice(rows, group, QStringLiteral("key_adsb_weather_internet"), QStringLiteral("Internet Only"),
                                       QStringLiteral("Weather from API (requires internet)"));
        m_weatherFisb = adsbChoice(rows, group, QStringLiteral("key_adsb_weather_fisb"), QStringLiteral("FIS-B Only"),
                                   QStringLiteral("Weather from ADS-B receiver (no internet needed)"));
        m_weatherBoth = adsbChoice(rows, group, QStringLiteral("key_adsb_weather_both"), QStringLiteral("Both Sources"),
                                   QStringLiteral("Use FIS-B when available, internet as backup"));
        connect(m_weatherInternet, &QRadioButton::clicked, this, [this] { selectWeatherSource(WeatherSource::internet); });
        connect(m_weatherFisb, &QRadioButton::clicked, this, [this] { selectWeatherSource(WeatherSource::fisb); });
        connect(m_weatherBoth, &QRadioButton::clicked, this, [this] { selectWeatherSource(WeatherSource::both); });
    }

    // 6. Settings.
    {
        QVBoxLayout* rows = adsbSection(column, QStringLiteral("Settings"), &m_settingsSection);
        auto* line = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(adsbText(QStringLiteral("Auto-connect on launch"), AppTheme::title, 15, true));
        texts->addWidget(adsbText(QStringLiteral("Automatically connect to receiver when app starts"), AppTheme::bodyWeak, 13));
        line->addLayout(texts, 1);
        m_autoConnectSwitch = new ToggleSwitch;
        m_autoConnectSwitch->setObjectName(QStringLiteral("key_adsb_auto_connect"));
        m_autoConnectSwitch->setToolTip(QStringLiteral("Auto-connect on launch"));
        line->addWidget(m_autoConnectSwitch, 0, Qt::AlignVCenter);
        rows->addLayout(line);
        connect(m_autoConnectSwitch, &ToggleSwitch::toggled, this, [this](bool on) {
            if (m_rendering) {
                return;
            }
            m_autoConnect = on;
            render();
            saveSettings();
        });
    }

    // 7. Status.
    {
        QVBoxLayout* rows = adsbSection(column, QStringLiteral("Status"), &m_statusSection);
        m_statusSource = adsbStatusRow(rows, QStringLiteral("key_adsb_status_source"), QStringLiteral("Traffic Source"));
        m_statusTargets = adsbStatusRow(rows, QStringLiteral("key_adsb_status_targets"), QStringLiteral("Traffic Targets"));
        m_statusLastUpdate =
            adsbStatusRow(rows, QStringLiteral("key_adsb_status_last_update"), QStringLiteral("Last Update"), &m_lastUpdateRow);
        m_statusGps = adsbStatusRow(rows, QStringLiteral("key_adsb_status_gps"), QStringLiteral("Receiver GPS"), &m_gpsRow, &m_statusGpsIcon);
        m_statusFisb =
            adsbStatusRow(rows, QStringLiteral("key_adsb_status_fisb"), QStringLiteral("FIS-B Weather"), &m_fisbRow, &m_statusFisbIcon);
    }

    // 8. Help.
    {
        QVBoxLayout* rows = adsbSection(column, QStringLiteral("Help"), nullptr);
        rows->addWidget(adsbText(QStringLiteral("How it works"), AppTheme::title, 15, true));
        rows->addWidget(adsbText(QStringLiteral("Join your receiver's WiFi network and tap Connect. Quillmarsh announces itself and data "
                                                "starts automatically — no IP address needed."),
                                 AppTheme::bodyWeak, 13));
        rows->addWidget(adsbText(QStringLiteral("Compatible receivers"), AppTheme::title, 15, true));
        rows->addWidget(adsbText(QStringLiteral("Stratux, ForeFlight Sentry, Stratus, Dynon SkyView, uAvionix, and other GDL90 sources"),
                                 AppTheme::bodyWeak, 13));
    }
    column->addStretch();
    scroll->setWidget(new ConstrainedContent(body, nullptr, kAdsbMaxWidth));
    outer->addWidget(scroll, 1);
}

void AdsbSettingsScreen::loadSettings()
{
    PreferencesStore& prefs = m_services.preferences;
    m_portField->setText(QString::number(prefs.getInt(QStringLiteral("adsb_port")).value_or(4000)));
    m_autoConnect = prefs.getBool(QStringLiteral("adsb_auto_connect")).value_or(true);
    m_trafficSource = prefs.getString(QStringLiteral("traffic_source")) == QStringLiteral("gdl90") ? TrafficSource::gdl90 : TrafficSource::openSky;
    const std::optional<QString> gps = prefs.getString(QStringLiteral("gps_source"));
    m_gpsChosen = gps.has_value();
    m_gpsSource = gps == QStringLiteral("gdl90") ? GpsSource::gdl90Ownship : GpsSource::device;
    const QString weather = prefs.getString(QStringLiteral("weather_source")).value_or(QString());
    m_weatherSource = weather == QStringLiteral("fisb")       ? WeatherSource::fisb
                      : weather == QStringLiteral("internet") ? WeatherSource::internet
                                                              : WeatherSource::both;
    render();
    if (m_location && m_gpsChosen) {
        m_location->add(SetGpsSource{m_gpsSource});
    }
    if (m_weather) {
        m_weather->add(SetWeatherSource{m_weatherSource});
    }
    if (m_autoConnect) {
        connectSource();
    }
}

void AdsbSettingsScreen::saveSettings()
{
    PreferencesStore& prefs = m_services.preferences;
    bool ok = false;
    const int port = m_portField->text().toInt(&ok);
    prefs.setInt(QStringLiteral("adsb_port"), ok ? port : 4000);
    prefs.setBool(QStringLiteral("adsb_auto_connect"), m_autoConnect);
    prefs.setString(QStringLiteral("traffic_source"), sourceStored(m_trafficSource));
    if (m_gpsChosen) {
        prefs.setString(QStringLiteral("gps_source"), m_gpsSource == GpsSource::gdl90Ownship ? QStringLiteral("gdl90") : QStringLiteral("device"));
    }
    prefs.setString(QStringLiteral("weather_source"), storedText(m_weatherSource));
}

void AdsbSettingsScreen::connectSource()
{
    if (!m_traffic) {
        return;
    }
    StartTrafficTracking start{m_trafficSource, std::nullopt};
    bool ok = false;
    const int port = m_portField->text().toInt(&ok);
    // The range is not checked here: an unusable port comes back as the receiver's error.
    if (ok && m_trafficSource == TrafficSource::gdl90) {
        start.port = port;
    }
    m_traffic->add(start);
}

void AdsbSettingsScreen::disconnectSource()
{
    if (m_traffic) {
        m_traffic->add(StopTrafficTracking{});
    }
}

void AdsbSettingsScreen::selectSource(TrafficSource source)
{
    if (source == m_trafficSource) {
        return;
    }
    if (m_traffic && m_traffic->state().activeSource && *m_traffic->state().activeSource != source) {
        m_traffic->add(StopTrafficTracking{});
    }
    const TrafficSource previous = m_trafficSource;
    m_trafficSource = source;
    render();
    if (previous == TrafficSource::gdl90 && source != TrafficSource::gdl90 && m_radar) {
        m_radar->add(ClearAdsbRadar{});
    }
    saveSettings();
}

void AdsbSettingsScreen::selectGpsSource(GpsSource source)
{
    m_gpsSource = source;
    m_gpsChosen = true;
    render();
    if (m_location) {
        m_location->add(SetGpsSource{source});
    }
    saveSettings();
}

void AdsbSettingsScreen::selectWeatherSource(WeatherSource source)
{
    m_weatherSource = source;
    render();
    if (m_weather) {
        m_weather->add(SetWeatherSource{source});
    }
    saveSettings();
}

void AdsbSettingsScreen::render()
{
    if (!m_traffic) {
        return;
    }
    m_rendering = true;
    const TrafficState& s = m_traffic->state();
    const QDateTime now = m_services.clock.now();
    const bool receiver = m_trafficSource == TrafficSource::gdl90;

    m_sourceOpenSky->setChecked(!receiver);
    m_sourceGdl90->setChecked(receiver);

    m_receiverSection->setVisible(receiver);
    QString icon;
    QString text;
    QRgb color = kAdsbGrey;
    switch (s.connectionState) {
    case Gdl90ConnectionState::disconnected:
        icon = QStringLiteral("link_off");
        text = QStringLiteral("Disconnected");
        color = kAdsbGrey;
        break;
    case Gdl90ConnectionState::connecting:
        icon = QStringLiteral("hearing");
        text = QStringLiteral("Listening for receiver…");
        color = kAdsbAmber;
        break;
    case Gdl90ConnectionState::connected:
        icon = QStringLiteral("link");
        text = s.receiverAddress ? QStringLiteral("Receiving from ") + *s.receiverAddress : QStringLiteral("Connected");
        color = kAdsbGreen;
        break;
    case Gdl90ConnectionState::error:
        icon = QStringLiteral("error");
        text = s.errorMessage.value_or(QStringLiteral("Connection Error"));
        color = kAdsbRed;
        break;
    }
    setAdsbIcon(m_statusIcon, icon, color);
    m_statusText->setText(text);
    m_statusText->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600; background: transparent;").arg(adsbColorName(color)));
    m_errorHint->setVisible(s.connectionState == Gdl90ConnectionState::error);
    if (s.connectionState == Gdl90ConnectionState::connecting) {
        m_connectButton->setText(QStringLiteral("Connecting..."));
        m_connectButton->setEnabled(false);
        styleWideButton(m_connectButton, kAdsbBlue);
    } else if (s.connectionState == Gdl90ConnectionState::connected) {
        m_connectButton->setText(QStringLiteral("Disconnect"));
        m_connectButton->setEnabled(true);
        styleWideButton(m_connectButton, kAdsbRed);
    } else {
        m_connectButton->setText(QStringLiteral("Connect"));
        m_connectButton->setEnabled(true);
        styleWideButton(m_connectButton, kAdsbBlue);
    }
    const bool portEditable = s.connectionState != Gdl90ConnectionState::connected
        && s.connectionState != Gdl90ConnectionState::connecting && s.activeSource != TrafficSource::openSky;
    m_portField->setReadOnly(!portEditable);
    const std::optional<QString> portError = validatePort(m_portField->text());
    m_portError->setText(portError.value_or(QString()));
    m_portError->setVisible(portError.has_value());

    m_openSkySection->setVisible(!receiver);
    if (s.activeSource != TrafficSource::openSky) {
        m_openSkyButton->setText(QStringLiteral("Start Traffic"));
        styleWideButton(m_openSkyButton, kAdsbGreen);
    } else {
        m_openSkyButton->setText(QStringLiteral("Stop Traffic"));
        styleWideButton(m_openSkyButton, kAdsbRed);
    }

    m_gpsSection->setVisible(receiver);
    const bool ownshipGps = m_location && m_location->state().hasOwnshipGps;
    const GpsSource shown = m_gpsChosen || !m_location ? m_gpsSource : m_location->state().activeSource;
    m_gpsDevice->setChecked(shown == GpsSource::device);
    m_gpsReceiver->setChecked(shown == GpsSource::gdl90Ownship);
    m_gpsReceiver->setEnabled(ownshipGps || shown == GpsSource::gdl90Ownship);
    m_gpsReceiverNote->setText(ownshipGps ? QStringLiteral("Receiver GPS available") : QStringLiteral("Connect to receiver first"));

    m_weatherSection->setVisible(receiver);
    m_weatherInternet->setChecked(m_weatherSource == WeatherSource::internet);
    m_weatherFisb->setChecked(m_weatherSource == WeatherSource::fisb);
    m_weatherBoth->setChecked(m_weatherSource == WeatherSource::both);

    m_settingsSection->setVisible(receiver);
    m_autoConnectSwitch->setChecked(m_autoConnect);

    m_statusSection->setVisible(s.activeSource.has_value());
    if (s.activeSource) {
        const bool gdl90 = *s.activeSource == TrafficSource::gdl90;
        m_statusSource->setText(gdl90 ? QStringLiteral("GDL90 Receiver") : QStringLiteral("OpenSky Network (Internet)"));
        m_statusTargets->setText(QStringLiteral("%1 active").arg(s.activeTargetCount(now)));
        m_lastUpdateRow->setVisible(s.lastHeartbeat.has_value());
        if (s.lastHeartbeat) {
            m_statusLastUpdate->setText(formatTimestamp(*s.lastHeartbeat, now));
        }
        m_gpsRow->setVisible(gdl90);
        m_statusGps->setText(s.receiverGpsValid ? QStringLiteral("Valid") : QStringLiteral("Invalid"));
        setAdsbIcon(m_statusGpsIcon, s.receiverGpsValid ? QStringLiteral("check_circle") : QStringLiteral("cancel"),
                    s.receiverGpsValid ? kAdsbGreen : kAdsbRed);
        m_fisbRow->setVisible(gdl90);
        const bool fisb = m_weather && m_weather->state().hasFisBData(now);
        m_statusFisb->setText(fisb ? QStringLiteral("%1 METARs received").arg(m_weather->state().fisBMetarStations.size())
                                   : QStringLiteral("No data received"));
        setAdsbIcon(m_statusFisbIcon, fisb ? QStringLiteral("cloud_done") : QStringLiteral("cloud_off"), fisb ? kAdsbGreen : kAdsbGrey);
    }
    m_rendering = false;
    fitBody();
}

void AdsbSettingsScreen::fitBody()
{
    if (!m_body || !m_body->layout() || m_body->width() <= 0) {
        return;
    }
    // The status line sits beside its icon, where the layout does not ask it for its height.
    if (m_statusText->width() > 0) {
        m_statusText->setMinimumHeight(std::max(22, m_statusText->heightForWidth(m_statusText->width())));
    }
    const int needed = m_body->layout()->totalHeightForWidth(m_body->width());
    if (needed > 0 && needed != m_body->minimumHeight()) {
        m_body->setMinimumHeight(needed);
    }
}

bool AdsbSettingsScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_body && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        // After the layout has placed the rows at the new width, and again when a part opens or
        // closes (the advanced port field, the error hint), so no card is squeezed into its
        // neighbours.
        QMetaObject::invokeMethod(this, &AdsbSettingsScreen::fitBody, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qm
