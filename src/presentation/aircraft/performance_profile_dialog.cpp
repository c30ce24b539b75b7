/*
 * Builds a sheet with name, speed, burn and default inputs and hands its result to the awaiting
 * caller. The content builder fills the inputs from the profile being edited, if there is one, and
 * wires the buttons and the Return key to the sheet. Confirm and Return share one submit closure,
 * which parses the inputs and pops a new profile only when they are usable. The edited profile is
 * a copy, so the caller has to apply the answer itself.
 */
#include "presentation/aircraft/performance_profile_dialog.h"

#include "presentation/aircraft/aircraft_form_kit.h"
#include "presentation/aircraft/form_field.h"
#include "presentation/aircraft/leading_number_filter.h"
#include "presentation/common/adaptive_sheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {
namespace {

std::optional<double> profileDialogNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

QCoro::Task<std::optional<PerformanceProfile>> PerformanceProfileDialog::show(QWidget* context, std::optional<PerformanceProfile> editing)
{
    const bool isEditing = editing.has_value();
    AdaptiveSheet::Options options;
    options.dialogMaxWidth = 420;
    options.dialogMaxHeight = 420;
    co_return co_await AdaptiveSheet::show<PerformanceProfile>(
        context,
        [editing, isEditing](AdaptiveSheet& sheet) -> QWidget* {
            auto* content = new QWidget;
            content->setObjectName(QStringLiteral("profile_dialog"));
            auto* column = new QVBoxLayout(content);
            column->setContentsMargins(20, 16, 20, 16);
            column->setSpacing(12);
            QLabel* title = AircraftFormKit::label(isEditing ? QStringLiteral("Edit Profile") : QStringLiteral("Add Profile"), 0xFFF1F5F9, 18, 700);
            title->setObjectName(QStringLiteral("profile_dialog_title"));
            column->addWidget(title);
            auto* name = new FormField(QStringLiteral("Name"), QStringLiteral("75% ROP"));
            name->lineEdit()->setObjectName(QStringLiteral("profile_dialog_name"));
            column->addWidget(name);
            auto* row = new QHBoxLayout;
            auto* speed = new FormField(QStringLiteral("Speed"), QString(), QStringLiteral("kts"));
            speed->lineEdit()->setObjectName(QStringLiteral("profile_dialog_speed"));
            // A line edit does not own its validator, so the field is made the parent and frees
            // it. The filter leaves a leading number such as "120.5", which keeps signs and
            // exponents out of typed input.
            speed->lineEdit()->setValidator(new LeadingNumberFilter(true, speed));
            auto* burn = new FormField(QStringLiteral("Fuel Burn"), QString(), QStringLiteral("gph"));
            burn->lineEdit()->setObjectName(QStringLiteral("profile_dialog_burn"));
            burn->lineEdit()->setValidator(new LeadingNumberFilter(true, burn));
            row->addWidget(speed);
            row->addWidget(burn);
            column->addLayout(row);
            auto* isDefault = new QCheckBox(QStringLiteral("Default Profile"));
            isDefault->setObjectName(QStringLiteral("profile_dialog_default"));
            column->addWidget(isDefault);
            if (editing) {
                name->setText(editing->name);
                speed->setText(AircraftFormKit::fixed(editing->cruiseSpeedKts, 0));
                burn->setText(AircraftFormKit::fixed(editing->fuelBurnGph, 1));
                isDefault->setChecked(editing->isDefault);
            }
            auto* buttons = new QHBoxLayout;
            buttons->addStretch(1);
            auto* cancel = new QPushButton(QStringLiteral("Cancel"));
            cancel->setObjectName(QStringLiteral("profile_dialog_cancel"));
            cancel->setFlat(true);
            cancel->setStyleSheet(QStringLiteral("color: #94A3B8; padding: 8px 14px;"));
            auto* confirm = new QPushButton(isEditing ? QStringLiteral("Update") : QStringLiteral("Add"));
            confirm->setObjectName(QStringLiteral("profile_dialog_confirm"));
            confirm->setFlat(true);
            confirm->setDefault(true);
            confirm->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; padding: 8px 14px;").arg(QColor::fromRgb(AircraftFormKit::accent).name()));
            buttons->addWidget(cancel);
            buttons->addWidget(confirm);
            column->addLayout(buttons);
            // The sheet is also the context object, so the connection ends with the object the
            // lambda refers to.
            QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
            // Each connection stores a copy of this closure and runs it after the builder has
            // returned, so the field pointers are captured by value; only the sheet is held by
            // reference.
            const auto submit = [&sheet, name, speed, burn, isDefault] {
                const QString trimmed = name->text().trimmed();
                // The optionals are tested for presence, not for value, so a typed 0 counts as
                // filled in.
                const auto s = profileDialogNumber(speed->text());
                const auto b = profileDialogNumber(burn->text());
                // Refused without a message: the pilot completes the fields or cancels.
                if (trimmed.isEmpty() || !s || !b) {
                    return;
                }
                sheet.pop(PerformanceProfile{trimmed, *s, *b, isDefault->isChecked()});
            };
            QObject::connect(confirm, &QPushButton::clicked, &sheet, submit);
            // With a validator set, returnPressed comes only for acceptable input. The number
            // filter accepts whatever remains after its cut, so Return reaches submit even from an
            // empty number field and is refused there.
            for (FormField* field : {name, speed, burn}) {
                QObject::connect(field->lineEdit(), &QLineEdit::returnPressed, &sheet, submit);
            }
            return content;
        },
        options);
}

} // namespace qm
