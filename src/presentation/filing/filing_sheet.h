#pragma once

#include "domain/aircraft/aircraft.h"
#include "domain/filing/icao_flight_plan.h"
#include "domain/filing/pilot_profile.h"
#include "domain/flight_plan/filed_plan.h"
#include "presentation/filing/filing_services.h"
#include "presentation/filing/filing_sheet_inputs.h"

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
class FilingCubit;
class FilingPilotRow;
class FilingStatusPane;
class IdentSuggestionsField;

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

Q_SIGNALS:
    void closeRequested(const QString& result);

private:
    void buildForm();
    QCoro::Task<void> loadProfiles();
    QCoro::Task<void> reloadPilots();
    void render();
    void renderForm();
    void choosePilot(const PilotProfile& chosen);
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
    FilingStatusPane* m_status = nullptr;
    QLabel* m_existingNote = nullptr;
    QPushButton* m_ifr = nullptr;
    QPushButton* m_vfr = nullptr;
    QPushButton* m_etdButton = nullptr;
    QLabel* m_routeLine = nullptr;
    QToolButton* m_summary = nullptr;
    QWidget* m_details = nullptr;
    QComboBox* m_wakeBox = nullptr;
    FilingPilotRow* m_pilotRow = nullptr;
    QLabel* m_ifrAdvisory = nullptr;
    QVBoxLayout* m_banners = nullptr;
    QPushButton* m_fileButton = nullptr;
    IdentSuggestionsField* m_alternateSuggestions = nullptr;
};

} // namespace qm
