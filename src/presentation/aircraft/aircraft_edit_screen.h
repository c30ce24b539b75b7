#pragma once

#include "data/filing/filing_profile_store.h"
#include "domain/aircraft/aircraft.h"
#include "domain/aircraft/aircraft_draft.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace qm {

class AircraftBloc;
class CircularProgressIndicator;
class CollapsibleSection;
class FormField;

// "/settings/aircraft/edit": the form that adds an aircraft (none given) or edits one, with its
// performance profiles, equipment, the home-base fields of its filing profile and a card of
// figures computed while the pilot types. Save sends the holder CreateAircraft or UpdateAircraft
// and closes the screen once the holder reports the save done.
class AircraftEditScreen : public QWidget {
    Q_OBJECT
public:
    AircraftEditScreen(AircraftBloc& bloc, FilingProfileStore filingStore, std::optional<Aircraft> aircraft, QWidget* parent = nullptr);

    bool isEditing() const { return m_aircraft.has_value(); }
    const std::vector<PerformanceProfile>& profiles() const { return m_profiles; }

    // Runs the checks and, when they pass, sends the save; false when a check failed.
    bool saveAircraft();

    // The fields of the figures card: the form's five required numbers.
    struct CardFigures {
        double cruiseKts = 0;
        double burnGph = 0;
        double usableGal = 0;
        double emptyLbs = 0;
        double grossLbs = 0;
    };

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Field {
        tail, type, year, cruise, burn, usable, empty, gross, climbRate, climbSpeed, climbBurn, descentRate, descentSpeed,
        descentBurn, taxiFuel, bestGlide, vr, vx, vy, va, vfe, vno, vne, homeBase, homeBasePhone
    };
    FormField* addField(Field field, const QString& key, const QString& label, const QString& hint, const QString& suffix);
    FormField* field(Field f) const { return m_fields.at(f); }
    std::optional<double> optionalNumber(Field f) const;
    QWidget* buildEquipmentRow();
    void rebuildProfiles();
    void rebuildCalculatedCard();
    void onStateChanged();
    QCoro::Task<void> editProfile(std::optional<int> index);
    QCoro::Task<void> loadFilingFields(QString tailNumber);
    static QCoro::Task<void> saveFilingProfileFields(FilingProfileStore store, QString tailNumber, QString type, QString homeBase,
                                                     QString homeBasePhone);

    QPointer<AircraftBloc> m_bloc;
    FilingProfileStore m_filingStore;
    std::optional<Aircraft> m_aircraft;
    std::map<Field, FormField*> m_fields;
    std::vector<PerformanceProfile> m_profiles;
    bool m_hasGps = true;
    bool m_hasAutopilot = false;
    bool m_hasAdsb = true;
    QString m_equipmentSuffix = QStringLiteral("/G");
    QComboBox* m_suffixBox = nullptr;
    QCheckBox* m_default = nullptr;
    QPushButton* m_save = nullptr;
    CircularProgressIndicator* m_saving = nullptr;
    CollapsibleSection* m_climbSection = nullptr;
    CollapsibleSection* m_vSpeedSection = nullptr;
    CollapsibleSection* m_profileSection = nullptr;
    QVBoxLayout* m_profileRows = nullptr;
    QVBoxLayout* m_cardHost = nullptr;
    bool m_saveRequested = false;
    bool m_closing = false;
};

} // namespace qm
