#include "presentation/weight_balance/wb_station_dialog.h"

#include "presentation/aircraft/aircraft_form_kit.h"
#include "presentation/aircraft/form_field.h"
#include "presentation/common/adaptive_sheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace qm {
namespace {

std::optional<double> wbDialogNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

struct WBDialogFrame {
    QWidget* content;
    QVBoxLayout* column;
    QPushButton* cancel;
    QPushButton* confirm;
};

WBDialogFrame wbDialogFrame(const QString& title, bool editing)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    QLabel* heading = AircraftFormKit::label(title, 0xFFF1F5F9, 18, 700);
    heading->setObjectName(QStringLiteral("wb_dialog_title"));
    column->addWidget(heading);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("wb_dialog_cancel"));
    cancel->setFlat(true);
    cancel->setStyleSheet(QStringLiteral("color: #94A3B8; padding: 8px 14px;"));
    auto* confirm = new QPushButton(editing ? QStringLiteral("Update") : QStringLiteral("Add"));
    confirm->setObjectName(QStringLiteral("wb_dialog_confirm"));
    confirm->setFlat(true);
    confirm->setDefault(true);
    confirm->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; padding: 8px 14px;").arg(QColor::fromRgb(AircraftFormKit::accent).name()));
    return {content, column, cancel, confirm};
}

void wbDialogButtons(const WBDialogFrame& frame)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(frame.cancel);
    buttons->addWidget(frame.confirm);
    frame.column->addLayout(buttons);
}

FormField* wbDialogField(const QString& label, const QString& hint, const QString& key)
{
    auto* field = new FormField(label, hint);
    field->lineEdit()->setObjectName(key);
    return field;
}

AdaptiveSheet::Options wbDialogOptions()
{
    AdaptiveSheet::Options options;
    options.dialogMaxWidth = 420;
    options.dialogMaxHeight = 480;
    return options;
}

} // namespace

QCoro::Task<std::optional<WBStation>> WBStationDialog::showStation(QWidget* context, std::optional<WBStation> editing)
{
    co_return co_await AdaptiveSheet::show<WBStation>(
        context,
        [editing](AdaptiveSheet& sheet) -> QWidget* {
            const WBDialogFrame frame = wbDialogFrame(editing ? QStringLiteral("Edit Station") : QStringLiteral("Add Station"), editing.has_value());
            FormField* name = wbDialogField(QStringLiteral("Station Name"), QStringLiteral("e.g., Front Seats"), QStringLiteral("wb_station_name"));
            FormField* arm = wbDialogField(QStringLiteral("Arm (inches)"), QString(), QStringLiteral("wb_station_arm"));
            FormField* limit = wbDialogField(QStringLiteral("Max Weight (lbs)"), QStringLiteral("0 = no limit"), QStringLiteral("wb_station_limit"));
            auto* fuel = new QCheckBox(QStringLiteral("Fuel Station"));
            fuel->setObjectName(QStringLiteral("wb_station_fuel"));
            QLabel* fuelHint = AircraftFormKit::label(QStringLiteral("Weight from gallons x 6 lbs/gal"), 0xFF94A3B8, 12);
            if (editing) {
                name->setText(editing->name);
                arm->setText(AircraftFormKit::fixed(editing->armInches, 1));
                limit->setText(editing->maxWeightLbs > 0 ? AircraftFormKit::fixed(editing->maxWeightLbs, 0) : QString());
                fuel->setChecked(editing->isFuelStation);
            }
            for (QWidget* w : std::initializer_list<QWidget*>{name, arm, limit, fuel, fuelHint}) {
                frame.column->addWidget(w);
            }
            wbDialogButtons(frame);
            QObject::connect(frame.cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
            const auto submit = [&sheet, name, arm, limit, fuel] {
                const QString trimmed = name->text().trimmed();
                const auto a = wbDialogNumber(arm->text());
                if (trimmed.isEmpty() || !a) {
                    return;
                }
                sheet.pop(WBStation{trimmed, *a, wbDialogNumber(limit->text()).value_or(0), fuel->isChecked()});
            };
            QObject::connect(frame.confirm, &QPushButton::clicked, &sheet, submit);
            for (FormField* f : {name, arm, limit}) {
                QObject::connect(f->lineEdit(), &QLineEdit::returnPressed, &sheet, submit);
            }
            return frame.content;
        },
        wbDialogOptions());
}

QCoro::Task<std::optional<CGEnvelopePoint>> WBStationDialog::showPoint(QWidget* context, std::optional<CGEnvelopePoint> editing)
{
    co_return co_await AdaptiveSheet::show<CGEnvelopePoint>(
        context,
        [editing](AdaptiveSheet& sheet) -> QWidget* {
            const WBDialogFrame frame =
                wbDialogFrame(editing ? QStringLiteral("Edit Envelope Point") : QStringLiteral("Add Envelope Point"), editing.has_value());
            FormField* weight = wbDialogField(QStringLiteral("Weight (lbs)"), QString(), QStringLiteral("wb_point_weight"));
            FormField* arm = wbDialogField(QStringLiteral("CG Arm (inches)"), QString(), QStringLiteral("wb_point_arm"));
            if (editing) {
                weight->setText(AircraftFormKit::fixed(editing->weightLbs, 0));
                arm->setText(AircraftFormKit::fixed(editing->armInches, 1));
            }
            frame.column->addWidget(weight);
            frame.column->addWidget(arm);
            wbDialogButtons(frame);
            QObject::connect(frame.cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
            const auto submit = [&sheet, weight, arm] {
                const auto w = wbDialogNumber(weight->text());
                const auto a = wbDialogNumber(arm->text());
                if (!w || !a) {
                    return;
                }
                sheet.pop(CGEnvelopePoint{*w, *a});
            };
            QObject::connect(frame.confirm, &QPushButton::clicked, &sheet, submit);
            for (FormField* f : {weight, arm}) {
                QObject::connect(f->lineEdit(), &QLineEdit::returnPressed, &sheet, submit);
            }
            return frame.content;
        },
        wbDialogOptions());
}

} // namespace qm
