#pragma once

#include "domain/aircraft/aircraft.h"
#include "domain/filing/icao_flight_plan.h"
#include "domain/filing/pilot_profile.h"
#include "domain/flight_plan/filed_plan.h"
#include "presentation/filing/filing_services.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qm {

class AdaptiveSheet;
class EditingFlightPlan;
class FilingCubit;
class IdentSuggestionsField;

// What the host hands the filing sheet: the route's ends and intermediate identifiers, its cruise
// altitude (0 or less for none), an estimated time enroute and the aircraft.
struct FilingSheetInputs {
    QString departure;
    QString destination;
    QString route;
    int cruiseAltitudeFt = 0;
    std::optional<qint64> eteSeconds;
    std::optional<Aircraft> aircraft;

    // From the route being edited (at least two waypoints, else none): its ends, the identifiers
    // between them, its altitude, and its time enroute at the aircraft's cruise speed.
    static std::optional<FilingSheetInputs> fromRoute(const EditingFlightPlan& plan, std::optional<Aircraft> aircraft);
};

// The sheet where the pilot turns a route into an ICAO flight plan filed with the flight service:
// the form prefilled from the aircraft, its filing profile and the selected pilot, validation
// banners, and once filed the plan's status with refresh and cancel. Owns its FilingCubit.
class FilingSheet : public QWidget {
    Q_OBJECT
public:
    // Opens the sheet; gives "plans" when it closed itself on ATC's acknowledgement.
    static QCoro::Task<std::optional<QString>> show(QWidget* context, FilingSheetInputs inputs, FilingServices services);

    FilingSheet(FilingSheetInputs inputs, FilingServices services, AdaptiveSheet* sheet = nullptr, QWidget* parent = nullptr);
    ~FilingSheet() override;

    FilingCubit& cubit() const { return *m_cubit; }
    bool profilesLoaded() const { return m_profilesLoaded; }
    QCoro::Task<IcaoFlightPlan> buildPlan();
    // The File button's steps: save the aircraft profile and the pilot, then file.
    QCoro::Task<void> fileNow();
    // The flight-service briefing for the plan as the form stands.
    QCoro::Task<void> openBriefing();
    void setEtd(const QDateTime& localEtd);
    QDateTime etd() const { return m_etd; }
    void setRules(FlightRules rules);
    FlightRules rules() const { return m_rules; }

    // "H:MM" of a duration, seconds dropped; empty for none or zero.
    static QString hhmm(std::optional<qint64> seconds);
    // Usable fuel over burn, rounded to the minute, as "H:MM"; empty without both above 0.
    static QString enduranceText(double usableGal, double burnGph);
    // "H:MM" (or "H") read as seconds; pieces that are not numbers count as 0.
    static qint64 parseHhmm(const QString& text);
    // Trimmed and upper-cased; a three-letter identifier the database does not know gets "K".
    static QCoro::Task<QString> icaoize(QString text, std::function<QCoro::Task<std::optional<QString>>(QString)> icaoIdOf);

Q_SIGNALS:
    void closeRequested(const QString& result);

private:
    void buildForm();
    void buildStatusView();
    QCoro::Task<void> loadProfiles();
    QCoro::Task<void> reloadPilots();
    void render();
    void renderForm();
    void renderStatus();
    void renderPilots();
    void renderSummary();
    void onState();
    void openEtdPicker();
    void managePilots();
    IcaoFilingProfile formProfile() const;
    QLineEdit* box(const QString& name) const;

    FilingSheetInputs m_inputs;
    FilingServices m_services;
    QPointer<AdaptiveSheet> m_sheet;
    FilingCubit* m_cubit;

    QDateTime m_etd;
    FlightRules m_rules = FlightRules::ifr;
    WakeCategory m_wake = WakeCategory::light;
    bool m_detailsOpen = false;
    bool m_profilesLoaded = false;
    bool m_filing = false;
    QList<PilotProfile> m_pilots;
    std::optional<QString> m_selectedPilotId;
    std::optional<FiledPlan> m_existingPlan;
    std::optional<IcaoFilingProfile> m_storedProfile;
    std::optional<FilingStatus> m_lastStatus;

    QStackedWidget* m_stack = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_form = nullptr;
    QWidget* m_status = nullptr;
    QLabel* m_existingNote = nullptr;
    QPushButton* m_ifr = nullptr;
    QPushButton* m_vfr = nullptr;
    QPushButton* m_etdButton = nullptr;
    QLabel* m_routeLine = nullptr;
    QToolButton* m_summary = nullptr;
    QWidget* m_details = nullptr;
    QComboBox* m_wakeBox = nullptr;
    QWidget* m_pilotRow = nullptr;
    QLabel* m_ifrAdvisory = nullptr;
    QVBoxLayout* m_banners = nullptr;
    QPushButton* m_fileButton = nullptr;
    IdentSuggestionsField* m_alternateSuggestions = nullptr;
    // Status view.
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusLine = nullptr;
    QLabel* m_reference = nullptr;
    QLabel* m_statusError = nullptr;
    QLabel* m_lockout = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace qm
