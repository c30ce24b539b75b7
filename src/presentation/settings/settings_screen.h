#pragma once

#include "core/config/app_info.h"
#include "domain/preferences/user_preferences.h"
#include "presentation/sync/sync_state.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace qm {

class FlightDetectorBloc;
class ManualFlightDetectionTile;
class PreferencesBloc;
class SettingsTile;
class SyncBloc;

// The settings tab: the account card, cloud sync with "Sync Now", and the rows that lead to the
// pilot's records and the settings screens, then the about section. It owns no data: the sync and
// preferences holders are the session's, found when the screen is first shown.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    // The account card is placed at the top and owned by the screen.
    SettingsScreen(QWidget* accountHeader, AppInfo info, QWidget* parent = nullptr);

    struct SyncDisplay {
        QString icon;
        QColor color;
        QString subtitle;
    };
    static SyncDisplay syncDisplay(const SyncState& state);
    // "nm, ft, kts, °C"
    static QString unitsSummary(const UserPreferences& preferences);
    // "Version 1.4.0+27"; "..." while the version is not known.
    static QString versionLine(const AppInfo& info);

    // Finds the session's holders above the screen (done when first shown).
    void attachHolders();

    // The logbook section's manual-recording switch. It shows once the screen has found the
    // session's flight detection holder (sending it SetDetectionMode), so no dead switch is shown.
    ManualFlightDetectionTile* manualRecordingTile() const { return m_manualRecording; }
    void setDetectionModeWired(bool wired);

    // The about dialog, the data sources sheet and the licences page.
    static void showAboutDialog(QWidget* context, const AppInfo& info);
    static void showDataSourcesSheet(QWidget* context, const AppInfo& info);
    static void showLicenses(QWidget* context, const AppInfo& info);

protected:
    void showEvent(QShowEvent* event) override;

private:
    SettingsTile* addTile(QVBoxLayout* column, const QString& icon, const QString& title, const QString& subtitle,
                          const QString& key, std::function<void()> onTap);
    void renderSync();
    void renderUnits();

    AppInfo m_info;
    QPointer<SyncBloc> m_sync;
    QPointer<PreferencesBloc> m_preferences;
    QPointer<FlightDetectorBloc> m_detector;
    QWidget* m_syncSection = nullptr;
    SettingsTile* m_syncTile = nullptr;
    SettingsTile* m_unitsTile = nullptr;
    ManualFlightDetectionTile* m_manualRecording = nullptr;
};

} // namespace qm
