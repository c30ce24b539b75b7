#include "presentation/route/procedure_preview.h"

#include "data/procedures/procedure_local_data_source.h"
#include "presentation/route/route_panel_kit.h"

#include <QColor>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace qm {

QCoro::Task<ProcedurePreview> ProcedurePreview::load(std::shared_ptr<ProcedureLocalDataSource> source, QString airportId, Procedure row,
    std::optional<QString> enrouteTransition, std::vector<Procedure> runwayVariants, QPointer<QObject> owner)
{
    ProcedurePreview preview;
    if (row.type == ProcedureType::approach) {
        auto loading = source->getCompleteApproachWaypoints(airportId, row.procedureId, row.transitionId, true, false);
        const std::vector<ProcedureWaypoint> legs = co_await std::move(loading);
        bool missed = false;
        for (const ProcedureWaypoint& leg : legs) {
            if (missed) {
                preview.missed.push_back(BriefingLeg::fromWaypoint(leg, true));
                continue;
            }
            preview.approach.push_back(BriefingLeg::fromWaypoint(leg));
            if (leg.waypointDesc && leg.waypointDesc->startsWith(QLatin1Char('M'))) {
                missed = true;
            }
        }
    } else {
        auto loading = source->getCompleteSidStarWaypoints(airportId, row.procedureId, row.type, enrouteTransition, std::nullopt);
        const std::vector<ProcedureWaypoint> legs = co_await std::move(loading);
        for (const ProcedureWaypoint& leg : legs) {
            preview.approach.push_back(BriefingLeg::fromWaypoint(leg));
        }
        for (const Procedure& variant : runwayVariants) {
            if (!owner) {
                co_return preview;
            }
            auto branchLoading =
                source->getSidStarRunwayTransitionLegs(airportId, row.procedureId, row.type, variant.transitionId.value_or(QString()));
            const std::vector<ProcedureWaypoint> branch = co_await std::move(branchLoading);
            if (!branch.empty()) {
                std::vector<BriefingLeg> branchLegs;
                for (const ProcedureWaypoint& leg : branch) {
                    branchLegs.push_back(BriefingLeg::fromWaypoint(leg));
                }
                preview.branches.push_back(std::move(branchLegs));
            }
        }
        preview.branchesJoinAtStart = row.type == ProcedureType::sid;
    }
    co_return preview;
}

QWidget* ProcedurePreview::panel(const std::optional<ProcedurePreview>& preview, bool failed, const PreviewMapTiles& tiles)
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("procedure_preview_panel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 4, 10, 8);
    column->addWidget(RoutePanelKit::divider());
    const auto text = [&](const QString& t) {
        auto* label = RoutePanelKit::label(t, 0xFF94A3B8, 12);
        label->setObjectName(QStringLiteral("procedure_preview_text"));
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumHeight(48);
        column->addWidget(label);
    };
    if (failed) {
        text(QStringLiteral("Preview unavailable"));
        return panel;
    }
    if (!preview) {
        auto* wait = RoutePanelKit::label(QStringLiteral("Loading preview…"), 0xFF94A3B8, 12);
        wait->setAlignment(Qt::AlignCenter);
        wait->setFixedHeight(120);
        column->addWidget(wait);
        return panel;
    }
    if (preview->approach.empty() && preview->missed.empty()) {
        text(QStringLiteral("No plan-view data for this procedure"));
        return panel;
    }
    const auto positions = [](const std::vector<BriefingLeg>& legs) {
        std::vector<LatLng> out;
        for (const BriefingLeg& leg : legs) {
            if (leg.position) {
                out.push_back(*leg.position);
            }
        }
        return out;
    };
    std::vector<PreviewMapLine> lines;
    const std::vector<LatLng> main = positions(preview->approach);
    lines.push_back({main, QColor(0xD9, 0x46, 0xEF), false});
    lines.push_back({positions(preview->missed), QColor(0xFB, 0xBF, 0x24), true});
    for (const auto& branch : preview->branches) {
        std::vector<LatLng> points = positions(branch);
        if (!main.empty()) {
            if (preview->branchesJoinAtStart) {
                points.push_back(main.front());
            } else {
                points.insert(points.begin(), main.back());
            }
        }
        lines.push_back({points, QColor(0x94, 0xA3, 0xB8), true});
    }
    column->addWidget(new PreviewMap(lines, main, 200, tiles));
    column->addWidget(RoutePanelKit::label(preview->branches.empty() ? QStringLiteral("Preview only — tap the procedure to add it to your route")
                                                                       : QStringLiteral("Dashed: runway transitions · tap the procedure to add"),
                                           0xFF94A3B8, 11));
    return panel;
}

} // namespace qm
