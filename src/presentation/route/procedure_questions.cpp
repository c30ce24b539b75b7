#include "presentation/route/procedure_questions.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/route/procedure_selection_sheet.h"
#include "presentation/route/route_panel_kit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

QCoro::Task<std::optional<ProcedureQuestions::RunwayPick>> ProcedureQuestions::askRunway(QWidget* context, bool sid, std::vector<Procedure> variants)
{
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 360;
    options.dialogMaxHeight = 480;
    AdaptiveSheet::Builder builder = [sid, variants](AdaptiveSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("runway_picker"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(16, 12, 16, 12);
        column->addWidget(RoutePanelKit::label(sid ? QStringLiteral("Departure runway") : QStringLiteral("Landing runway"), 0xFFFFFFFF, 17, QFont::Bold));
        for (const Procedure& variant : variants) {
            const QString id = variant.transitionId.value_or(QString());
            auto* item = new QPushButton(ProcedureSelectionSheet::formatRunwayTransition(id));
            item->setObjectName(QStringLiteral("runway_choice_") + id);
            QObject::connect(item, &QPushButton::clicked, &sheet, [&sheet, id] { sheet.pop(RunwayPick{id}); });
            column->addWidget(item);
        }
        auto* none = new QPushButton(QStringLiteral("No runway legs (expect vectors)"));
        none->setObjectName(QStringLiteral("runway_choice_none"));
        QObject::connect(none, &QPushButton::clicked, &sheet, [&sheet] { sheet.pop(RunwayPick{std::nullopt}); });
        column->addWidget(none);
        return content;
    };
    auto asking = AdaptiveSheet::show<RunwayPick>(context, std::move(builder), options);
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<ProcedureQuestions::ApproachChoice>> ProcedureQuestions::askApproach(QWidget* context, QString title)
{
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 400;
    options.dialogMaxHeight = 300;
    AdaptiveSheet::Builder builder = [title](AdaptiveSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("approach_confirmation"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(16, 12, 16, 12);
        column->addWidget(RoutePanelKit::label(title, 0xFFFFFFFF, 16, QFont::Bold));
        column->addWidget(RoutePanelKit::label(QStringLiteral("Add approach waypoints to route?"), 0xFFCBD5E1, 13));
        auto* turn = new QCheckBox(QStringLiteral("Include procedure turn"));
        turn->setObjectName(QStringLiteral("include_procedure_turn"));
        auto* missed = new QCheckBox(QStringLiteral("Include missed approach"));
        missed->setObjectName(QStringLiteral("include_missed_approach"));
        column->addWidget(turn);
        column->addWidget(missed);
        auto* buttons = new QHBoxLayout;
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        cancel->setObjectName(QStringLiteral("approach_cancel"));
        auto* brief = new QPushButton(QStringLiteral("Brief"));
        brief->setObjectName(QStringLiteral("approach_brief"));
        auto* add = new QPushButton(QStringLiteral("Add to Route"));
        add->setObjectName(QStringLiteral("approach_add"));
        add->setDefault(true);
        buttons->addStretch();
        buttons->addWidget(cancel);
        buttons->addWidget(brief);
        buttons->addWidget(add);
        column->addLayout(buttons);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        QObject::connect(brief, &QPushButton::clicked, &sheet, [&sheet] { sheet.pop(ApproachChoice{true, false, false}); });
        QObject::connect(add, &QPushButton::clicked, &sheet,
                         [&sheet, turn, missed] { sheet.pop(ApproachChoice{false, turn->isChecked(), missed->isChecked()}); });
        return content;
    };
    auto asking = AdaptiveSheet::show<ApproachChoice>(context, std::move(builder), options);
    co_return co_await std::move(asking);
}

} // namespace qm
