#pragma once

#include "core/utils/clock.h"
#include "domain/adsb/traffic_source.h"
#include "presentation/location/gps_source.h"
#include "presentation/weather/weather_source.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace qm {

class AdsbRadarBloc;
class LocationBloc;
class PreferencesStore;
class ToggleSwitch;
class TrafficBloc;
class WeatherBloc;

// What the ADS-B settings drive: the process-wide traffic, location, receiver weather and radar
// holders, and the device preferences that keep the choices.
struct AdsbSettingsServices {
    TrafficBloc& traffic;
    LocationBloc& location;
    WeatherBloc& weather;
    AdsbRadarBloc& radar;
    PreferencesStore& preferences;
    Clock& clock;
};

// "/settings/adsb": the traffic source (internet or a GDL 90 receiver on the local Wi-Fi), connect
// and disconnect, the receiver's UDP port, whether position and weather may come from the
// receiver, auto-connect, and the live status of traffic, receiver GPS and FIS-B weather. It owns
// no holder: it drives the process-wide ones, and keeps its choices under "adsb_port",
// "adsb_auto_connect", "traffic_source", "gps_source" and "weather_source". Opening it with
// auto-connect on starts the saved source (replacing the automatic mode the map started).
// "gps_source" is written only once the pilot has chosen a GPS: until then the location holder
// may let the receiver stand in for a device without a position, and the rows show the source
// in use.
class AdsbSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdsbSettingsScreen(AdsbSettingsServices services, QWidget* parent = nullptr);
    ~AdsbSettingsScreen() override;

    // No error for an empty text; "Must be a number"; "Must be 1–65535".
    static std::optional<QString> validatePort(const QString& text);
    // "Just now", "42s ago", "5m ago", "2h ago".
    static QString formatTimestamp(const QDateTime& time, const QDateTime& now);

    TrafficSource trafficSource() const { return m_trafficSource; }
    GpsSource gpsSource() const { return m_gpsSource; }
    WeatherSource weatherSource() const { return m_weatherSource; }
    bool autoConnect() const { return m_autoConnect; }

private:
    void buildUi();
    void loadSettings();
    void saveSettings();
    void connectSource();
    void disconnectSource();
    void selectSource(TrafficSource source);
    void selectGpsSource(GpsSource source);
    void selectWeatherSource(WeatherSource source);
    void render();
    // Keeps the list as tall as its wrapped texts need at its width, so the scroll area scrolls
    // rather than squeezing the rows.
    void fitBody();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AdsbSettingsServices m_services;
    QPointer<TrafficBloc> m_traffic;
    QPointer<LocationBloc> m_location;
    QPointer<WeatherBloc> m_weather;
    QPointer<AdsbRadarBloc> m_radar;

    bool m_autoConnect = true;
    TrafficSource m_trafficSource = TrafficSource::openSky;
    GpsSource m_gpsSource = GpsSource::device;
    bool m_gpsChosen = false;
    WeatherSource m_weatherSource = WeatherSource::both;

    QRadioButton* m_sourceOpenSky = nullptr;
    QRadioButton* m_sourceGdl90 = nullptr;
    QWidget* m_receiverSection = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QLabel* m_errorHint = nullptr;
    QPushButton* m_connectButton = nullptr;
    QToolButton* m_advancedToggle = nullptr;
    QWidget* m_advanced = nullptr;
    QLineEdit* m_portField = nullptr;
    QLabel* m_portError = nullptr;
    QWidget* m_openSkySection = nullptr;
    QPushButton* m_openSkyButton = nullptr;
    QWidget* m_gpsSection = nullptr;
    QRadioButton* m_gpsDevice = nullptr;
    QRadioButton* m_gpsReceiver = nullptr;
    QLabel* m_gpsReceiverNote = nullptr;
    QWidget* m_weatherSection = nullptr;
    QRadioButton* m_weatherInternet = nullptr;
    QRadioButton* m_weatherFisb = nullptr;
    QRadioButton* m_weatherBoth = nullptr;
    QWidget* m_settingsSection = nullptr;
    ToggleSwitch* m_autoConnectSwitch = nullptr;
    QWidget* m_statusSection = nullptr;
    QLabel* m_statusSource = nullptr;
    QLabel* m_statusTargets = nullptr;
    QWidget* m_lastUpdateRow = nullptr;
    QLabel* m_statusLastUpdate = nullptr;
    QWidget* m_gpsRow = nullptr;
    QLabel* m_statusGpsIcon = nullptr;
    QLabel* m_statusGps = nullptr;
    QWidget* m_fisbRow = nullptr;
    QLabel* m_statusFisbIcon = nullptr;
    QLabel* m_statusFisb = nullptr;
    bool m_rendering = false;
    QWidget* m_body = nullptr;
};

} // namespace qm
