#include "presentation/flight_plan/plan_edit_fields.h"

#include "presentation/aircraft/upper_case_text_formatter.h"
#include "presentation/common/material_icons.h"
#include "presentation/flight_plan/planning_screen_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {
namespace {

using EditKit = PlanningScreenKit;

const QString kPlanFieldStyle = QStringLiteral(
    "QLineEdit, QPlainTextEdit { background: #1E293B; color: #F1F5F9; border: 1px solid #334155; border-radius: 10px; padding: 6px 10px;"
    " font-size: 15px; } QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid #3B82F6; }"
    "QLineEdit[error=\"true\"] { border: 2px solid #EF4444; }");

} // namespace

const QString& PlanEditFields::fieldStyle() { return kPlanFieldStyle; }

QWidget* PlanEditFields::fieldBox(const QString& icon, const QString& label, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QHBoxLayout;
    caption->setSpacing(6);
    caption->addWidget(EditKit::glyph(icon, 16, 0xFF94A3B8, box));
    caption->addWidget(EditKit::label(label, 0xFF94A3B8, 12, QFont::DemiBold, box));
    caption->addStretch();
    column->addLayout(caption);
    column->addWidget(field);
    return box;
}

QLineEdit* PlanEditFields::lineEdit(const QString& key, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(key);
    field->setMinimumHeight(38);
    field->setStyleSheet(kPlanFieldStyle);
    return field;
}

QLineEdit* PlanEditFields::airportField(const QString& key, QWidget* parent)
{
    QLineEdit* field = lineEdit(key, parent);
    field->setMaxLength(4);
    field->setValidator(new UpperCaseTextFormatter(field));
    field->setFont(EditKit::mono(16, QFont::DemiBold));
    return field;
}

QWidget* PlanEditFields::sectionHeader(const QString& word, QWidget* trailing, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 12, 0, 2);
    QLabel* text = EditKit::label(word.toUpper(), 0xFF94A3B8, 12, QFont::Bold, row);
    QFont font = text->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    text->setFont(font);
    line->addWidget(text);
    line->addStretch();
    if (trailing) {
        line->addWidget(trailing);
    }
    return row;
}

QString PlanEditFields::waypointGlyph(WaypointType type)
{
    switch (type) {
    case WaypointType::airport:
        return QStringLiteral("local_airport");
    case WaypointType::navaid:
        return QStringLiteral("radio_button_checked");
    case WaypointType::fix:
        return QStringLiteral("place");
    case WaypointType::coordinate:
        return QStringLiteral("gps_fixed");
    }
    return QStringLiteral("place");
}

QWidget* PlanEditFields::noWaypoints(QWidget* parent, std::function<void()> onOpenMap)
{
    auto* empty = new QFrame(parent);
    empty->setObjectName(QStringLiteral("plan_waypoints_empty"));
    empty->setStyleSheet(QStringLiteral("#plan_waypoints_empty { border: 1px dashed #475569; border-radius: 12px; }"));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    auto* icon = EditKit::glyph(QStringLiteral("route"), 32, 0xFF64748B, empty);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    QLabel* title = EditKit::label(QStringLiteral("No waypoints yet"), 0xFFE2E8F0, 15, QFont::DemiBold, empty);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel* hint = EditKit::label(QStringLiteral("Long press on the map to add waypoints"), 0xFF94A3B8, 13, QFont::Normal, empty);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    auto* open = new QPushButton(MaterialIcons::icon(QStringLiteral("map"), QColor(0x60, 0xA5, 0xFA)), QStringLiteral("Open Map"), empty);
    open->setObjectName(QStringLiteral("plan_open_map"));
    open->setCursor(Qt::PointingHandCursor);
    open->setStyleSheet(QStringLiteral("QPushButton { color: #60A5FA; background: transparent; border: 1px solid #3B82F6; border-radius: 10px;"
                                       " padding: 5px 14px; font-weight: 600; } QPushButton:hover { background: rgba(59,130,246,40); }"));
    QObject::connect(open, &QPushButton::clicked, open, std::move(onOpenMap));
    column->addWidget(open, 0, Qt::AlignHCenter);
    return empty;
}

} // namespace qm
