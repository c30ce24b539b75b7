#pragma once

#include "domain/procedures/procedure.h"
#include "presentation/route/preview_map.h"
#include "presentation/route/procedure_preview.h"
#include "presentation/route/procedure_selection_result.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace qm {

class AdaptiveSheet;
class ProcedureLocalDataSource;

// Attaches an instrument procedure to an end airport of the route: the airport's SIDs (departure)
// or STARs and approaches (arrival), one entry per procedure with its transitions, a plan-view
// preview, the runway question of a SID or STAR and the options of an approach. A choice loads the
// complete leg sequence and closes the sheet with it; nothing is added on a close.
class ProcedureSelectionSheet : public QWidget {
    Q_OBJECT
public:
    // Completion: closes the sheet with the result.
    using Complete = std::function<void(ProcedureSelectionResult)>;
    // Opens the approach briefing over the sheet (the "Brief" of the approach question).
    using Brief = std::function<void(QWidget* context, const Procedure& procedure)>;

    ProcedureSelectionSheet(QString airportId, std::shared_ptr<ProcedureLocalDataSource> dataSource, bool isDeparture, bool isArrival,
                            Complete complete, Brief brief = {}, PreviewMapTiles tiles = {}, QWidget* parent = nullptr);

    static QCoro::Task<std::optional<ProcedureSelectionResult>> show(QWidget* context, QString airportId,
                                                                      std::shared_ptr<ProcedureLocalDataSource> dataSource,
                                                                      bool isArrival, bool isDeparture, Brief brief = {},
                                                                      PreviewMapTiles tiles = {});
    using QWidget::show;

    // "RW28B" → "Runway 28 (both)", "rw10l" → "Runway 10L"; ids without the prefix unchanged.
    static QString formatRunwayTransition(const QString& id);
    static bool isRunwayVariant(const Procedure& procedure);
    static bool isCommonVariant(const Procedure& procedure);

    // One entry of a list: the group's procedures offered for selection and its runway variants.
    struct Entry {
        QString procedureId;
        QString displayName;
        ProcedureType type = ProcedureType::sid;
        std::vector<Procedure> offered;
        std::vector<Procedure> runwayVariants;
        bool hasTransitions() const;
    };
    static std::vector<Entry> buildEntries(const std::vector<Procedure>& rows, ProcedureType type);

    QString title() const;
    bool isLoading() const { return m_loading; }
    bool isLoadingWaypoints() const { return m_loadingWaypoints; }
    const std::optional<QString>& errorText() const { return m_error; }
    QStringList tabTitles() const;
    const std::optional<Procedure>& chosenProcedure() const { return m_chosen; }
    std::optional<qint64> previewRowId() const { return m_previewRowId; }

    // The pilot's choice of a row of an entry (runway question or approach options first).
    QCoro::Task<> selectProcedure(Procedure row, std::vector<Procedure> runwayVariants);
    // Loads the sequence and completes; a second choice while one loads is ignored.
    QCoro::Task<> loadAndConfirm(Procedure row, bool includeMissed, bool includeProcedureTurn, std::optional<QString> enrouteTransitionId,
                                 std::optional<QString> runwayTransitionId);
    void togglePreview(const Procedure& row, const std::vector<Procedure>& runwayVariants);

private:
    QCoro::Task<> loadProcedures();
    QCoro::Task<> loadPreview(Procedure row, std::vector<Procedure> runwayVariants, int serial);
    void rebuild();
    QWidget* buildList(const std::vector<Procedure>& rows, ProcedureType type);
    void notify(const QString& text);

    QString m_airportId;
    std::shared_ptr<ProcedureLocalDataSource> m_dataSource;
    bool m_isDeparture;
    bool m_isArrival;
    Complete m_complete;
    Brief m_brief;
    PreviewMapTiles m_tiles;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::vector<Procedure> m_sids;
    std::vector<Procedure> m_stars;
    std::vector<Procedure> m_approaches;
    std::optional<Procedure> m_chosen;
    bool m_loadingWaypoints = false;
    bool m_completed = false;
    std::optional<qint64> m_previewRowId;
    // The preview: pending (none), failed (flag) or loaded.
    std::optional<ProcedurePreview> m_preview;
    bool m_previewFailed = false;
    int m_previewSerial = 0;
    std::map<QString, bool> m_expanded;
    int m_tab = 0;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace qm
