#include "presentation/flight_plan/waypoint_altitude_sheet.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/flight_plan/plan_edit_fields.h"
#include "presentation/flight_plan/planning_screen_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qm {
namespace {

using EditKit = PlanningScreenKit;

} // namespace

QCoro::Task<std::optional<QString>> WaypointAltitudeSheet::ask(QWidget* context, Waypoint waypoint)
{
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 380;
    options.dialogMaxHeight = 260;
    options.initialChildSize = 0.4;
    AdaptiveSheet::Builder builder = [waypoint](AdaptiveSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("waypoint_altitude_dialog"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(20, 14, 20, 14);
        column->setSpacing(10);
        column->addWidget(EditKit::label(QStringLiteral("Altitude for ") + waypoint.displayName(), 0xFFFFFFFF, 17, QFont::Bold, content));
        auto* row = new QHBoxLayout;
        QLineEdit* field = PlanEditFields::lineEdit(QStringLiteral("waypoint_altitude_field"), content);
        field->setPlaceholderText(QStringLiteral("Altitude (ft MSL)"));
        field->setToolTip(QStringLiteral("Altitude (ft MSL)"));
        if (waypoint.altitude) {
            field->setText(QString::number(*waypoint.altitude));
        }
        row->addWidget(field, 1);
        row->addWidget(EditKit::label(QStringLiteral("ft"), 0xFF94A3B8, 13, QFont::Normal, content));
        column->addLayout(row);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), content);
        cancel->setObjectName(QStringLiteral("waypoint_altitude_cancel"));
        auto* set = new QPushButton(QStringLiteral("Set"), content);
        set->setObjectName(QStringLiteral("waypoint_altitude_set"));
        set->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(set);
        column->addLayout(buttons);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        const auto accept = [&sheet, field] { sheet.pop(field->text()); };
        QObject::connect(set, &QPushButton::clicked, &sheet, accept);
        QObject::connect(field, &QLineEdit::returnPressed, &sheet, accept);
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
        return content;
    };
    auto asking = AdaptiveSheet::show<QString>(context, std::move(builder), options);
    std::optional<QString> text = co_await std::move(asking);
    co_return text;
}

} // namespace qm
