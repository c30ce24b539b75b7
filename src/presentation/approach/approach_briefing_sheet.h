#pragma once

#include "data/plates/plates_local_data_source.h"
#include "domain/procedures/approach_briefing.h"
#include "domain/procedures/procedure.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qm {

class ApproachBriefingService;
class CircularProgressIndicator;
class DatabaseHelper;

// Where the sheet's opener builds the briefing service and the plate lookup from.
struct ApproachBriefingSheetServices {
    DatabaseHelper& database;
    // The application data folder that holds "plates.db".
    QString dataDirectory;
};

// The briefing of one instrument approach: its decoded name, the airport's frequencies, the
// landing runway, the profile, legend and plan view, and every approach and missed-approach leg.
// "View Plate" opens the matching plate in the plate viewer over the sheet.
class ApproachBriefingSheet : public QWidget {
    Q_OBJECT
public:
    // The service and the plates index are shared with whoever made them; the sheet keeps them
    // alive while it lives.
    ApproachBriefingSheet(Procedure procedure, std::shared_ptr<ApproachBriefingService> service,
                          std::shared_ptr<PlatesLocalDataSource> plates, QWidget* parent = nullptr);
    ~ApproachBriefingSheet() override;

    // Opens the sheet over the context's page (bottom sheet from 0.75 of the height, between 0.4
    // and 0.95; as a dialog at most 520 × 700); completes when it closes.
    static QCoro::Task<void> show(QWidget* context, Procedure procedure, ApproachBriefingSheetServices services);

    const Procedure& procedure() const { return m_procedure; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString>& errorMessage() const { return m_error; }
    const std::optional<ApproachBriefing>& briefing() const { return m_briefing; }

    // The dialog form brings its own close button; the sheet's is then hidden.
    void setCloseButtonVisible(bool visible);

    // "View Plate": finds the approach plate for the procedure and opens it, or tells why not.
    QCoro::Task<void> openMatchingPlate();
    // The plate the lookup chooses: same runway and the type's name first, then the runway alone.
    static std::optional<Plate> choosePlate(const std::vector<Plate>& plates, const QString& procedureId);
    // The name the georeference is stored under: the PDF's file name less its last extension.
    static QString georefKeyFor(const Plate& plate);

Q_SIGNALS:
    // The plate lookup chose a plate; the viewer opens (also without a router, for tests).
    void plateOpened(const qm::Plate& plate, const std::optional<qm::PlateGeoref>& georef);
    void closeRequested();

private:
    QCoro::Task<void> loadBriefing();
    void showMessage(const QString& text);
    void buildHeader(QVBoxLayout* column);
    void refreshBody();
    QWidget* buildContent(const ApproachBriefing& briefing);
    QWidget* buildFrequencyStrip(const ApproachBriefing& briefing);
    QWidget* buildRunwayCard(const RunwayBriefingInfo& runway);
    QWidget* buildLegend();
    QWidget* buildSectionHeader(const QString& icon, const QString& title, QRgb colour);
    QWidget* buildLegTile(const BriefingLeg& leg);

    Procedure m_procedure;
    std::shared_ptr<ApproachBriefingService> m_service;
    std::shared_ptr<PlatesLocalDataSource> m_plates;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<ApproachBriefing> m_briefing;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    QLabel* m_title = nullptr;
    QWidget* m_close = nullptr;
    CircularProgressIndicator* m_spinner = nullptr;
    QWidget* m_errorView = nullptr;
    QLabel* m_errorText = nullptr;
    QLabel* m_errorHint = nullptr;
    // The procedure has no legs in the aviation data (rather than a failed read).
    bool m_errorHasNoPath = false;
    QScrollArea* m_scroll = nullptr;
};

} // namespace qm
