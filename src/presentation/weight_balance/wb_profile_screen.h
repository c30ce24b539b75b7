#pragma once

#include "domain/aircraft/aircraft.h"
#include "domain/aircraft/weight_balance_profile.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace qm {

class FormField;
class WBEnvelopeChart;
class WeightBalanceBloc;

// "/settings/aircraft/weight-balance": the editor of one aircraft's weight-and-balance profile
// (name, empty weight and arm, gross weight, loading stations, CG envelope) with a preview of the
// envelope and the way to the calculator.
class WBProfileScreen : public QWidget {
    Q_OBJECT
public:
    // The holder is the route's; the screen sends it LoadWBProfile at once.
    WBProfileScreen(WeightBalanceBloc& bloc, Aircraft aircraft, QWidget* parent = nullptr);

    const std::optional<QString>& existingId() const { return m_existingId; }
    bool hasChanges() const { return m_hasChanges; }
    const std::vector<WBStation>& stations() const { return m_stations; }
    const std::vector<CGEnvelopePoint>& envelope() const { return m_envelope; }

    // Checks the three numbers and sends the save; false when they are not numbers.
    bool saveProfile();

private:
    void onStateChanged();
    void populateFromProfile(const WeightBalanceProfile& profile);
    void markChanged();
    void rebuildStations();
    void rebuildEnvelope();
    QCoro::Task<void> editStation(std::optional<int> index);
    QCoro::Task<void> editPoint(std::optional<int> index);
    void openCalculator();

    QPointer<WeightBalanceBloc> m_bloc;
    Aircraft m_aircraft;
    FormField* m_name;
    FormField* m_emptyWeight;
    FormField* m_emptyArm;
    FormField* m_maxGross;
    std::vector<WBStation> m_stations;
    std::vector<CGEnvelopePoint> m_envelope;
    std::optional<QString> m_existingId;
    bool m_hasChanges = false;
    bool m_filling = false;
    bool m_saveSent = false;
    QStackedLayout* m_body;
    QToolButton* m_save;
    QVBoxLayout* m_stationRows;
    QVBoxLayout* m_pointRows;
    WBEnvelopeChart* m_preview;
    QPushButton* m_calculator;
};

} // namespace qm
