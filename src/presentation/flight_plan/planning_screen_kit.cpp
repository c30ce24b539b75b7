#include "presentation/flight_plan/planning_screen_kit.h"

#include "presentation/common/app_theme.h"

#include "domain/common/enum_names.h"
#include "presentation/common/material_icons.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace qm {
namespace {

} // namespace

QRgb PlanningScreenKit::statusTextColour(FlightPlanStatus status)
{
    switch (status) {
    case FlightPlanStatus::draft:
        return 0xFFFBBF24;
    case FlightPlanStatus::filed:
        return 0xFF60A5FA;
    case FlightPlanStatus::active:
        return 0xFF4ADE80;
    case FlightPlanStatus::completed:
        return 0xFF94A3B8;
    case FlightPlanStatus::cancelled:
        return 0xFFF87171;
    }
    return 0xFF94A3B8;
}

QRgb PlanningScreenKit::statusBadgeColour(FlightPlanStatus status)
{
    switch (status) {
    case FlightPlanStatus::draft:
        return 0xFF78350F;
    case FlightPlanStatus::filed:
        return 0xFF1E3A8A;
    case FlightPlanStatus::active:
        return 0xFF14532D;
    case FlightPlanStatus::completed:
        return 0xFF334155;
    case FlightPlanStatus::cancelled:
        return 0xFF7F1D1D;
    }
    return 0xFF334155;
}

QLabel* PlanningScreenKit::statusChip(FlightPlanStatus status, int pixelSize, QWidget* parent)
{
    auto* chip = new QLabel(enumLabel(status), parent);
    chip->setObjectName(QStringLiteral("plan_status_chip"));
    chip->setAlignment(Qt::AlignCenter);
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px; font-size: %3px; font-weight: 700;")
                            .arg(QColor::fromRgba(statusTextColour(status)).name(), AppTheme::rgba(statusBadgeColour(status), 0.5))
                            .arg(pixelSize));
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

QWidget* PlanningScreenKit::sectionHeader(const QString& icon, const QString& word, QRgb colour, int iconSize, int count, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("section_") + word.toLower());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(glyph(icon, iconSize, colour, row));
    QLabel* text = label(word.toUpper(), colour, 12, QFont::Bold, row);
    QFont font = text->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    text->setFont(font);
    line->addWidget(text);
    if (count >= 0) {
        auto* pill = new QLabel(QString::number(count), row);
        pill->setObjectName(QStringLiteral("section_count"));
        pill->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 1px 7px; font-size: 11px; font-weight: 700;")
                                .arg(QColor::fromRgba(colour).name(), AppTheme::rgba(colour, 0.2)));
        line->addWidget(pill);
    }
    line->addStretch();
    return row;
}

QLabel* PlanningScreenKit::label(const QString& text, QRgb colour, int pixelSize, int weight, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont font = l->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(colour).name()));
    return l;
}

QLabel* PlanningScreenKit::glyph(const QString& icon, int pixelSize, QRgb colour, QWidget* parent)
{
    auto* l = new QLabel(MaterialIcons::glyph(icon), parent);
    l->setFont(MaterialIcons::font(pixelSize));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(colour).name()));
    return l;
}

QPushButton* PlanningScreenKit::filledButton(const QString& icon, const QString& text, const QString& key, QRgb background, QWidget* parent)
{
    auto* button = new QPushButton(MaterialIcons::icon(icon, Qt::white), text, parent);
    button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(36);
    const QColor c = QColor::fromRgba(background);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; padding: 6px 16px;"
                                         " font-weight: 700; font-size: 14px; } QPushButton:hover { background: %2; }"
                                         "QPushButton:disabled { background: #334155; color: #64748B; }")
                              .arg(c.name(), c.lighter(115).name()));
    return button;
}

QPushButton* PlanningScreenKit::floatingButton(const QString& icon, const QString& text, const QString& key, QWidget* parent)
{
    auto* button = new QPushButton(MaterialIcons::icon(icon, Qt::white), text, parent);
    button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(52);
    button->setIconSize(QSize(22, 22));
    button->setStyleSheet(QStringLiteral("QPushButton { background: #2563EB; color: white; border: none; border-radius: 16px; padding: 0 20px;"
                                         " font-weight: 700; font-size: 15px; } QPushButton:hover { background: #3B82F6; }"));
    button->adjustSize();
    return button;
}

void PlanningScreenKit::placeFloating(QWidget* button)
{
    if (!button || !button->parentWidget()) {
        return;
    }
    button->adjustSize();
    const QSize size = button->sizeHint();
    const QRect area = button->parentWidget()->rect();
    button->setGeometry(area.right() - 16 - size.width(), area.bottom() - 16 - size.height(), size.width(), size.height());
    button->raise();
}

QToolButton* PlanningScreenKit::iconButton(const QString& icon, const QString& tooltip, const QString& key, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(key);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(MaterialIcons::icon(icon, QColor(0xCB, 0xD5, 0xE1)));
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(40, 40);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; border-radius: 20px; }"
                                         "QToolButton:hover { background: rgba(51,65,85,160); }"));
    return button;
}

QFont PlanningScreenKit::mono(int pixelSize, int weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

PlanningCard::PlanningCard(bool outlined, std::function<void()> onTap, QWidget* parent) : QFrame(parent), m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("qm--PlanningCard { background: #0F172A; border: 1px solid %1; border-radius: 12px; }"
                                 "qm--PlanningCard:hover { background: #1E293B; }"
                                 "qm--PlanningCard:focus { border: 1px solid #3B82F6; }")
                      .arg(outlined ? QStringLiteral("#22C55E") : QStringLiteral("#1E293B")));
}

void PlanningCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        m_onTap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void PlanningCard::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_onTap) {
        m_onTap();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace qm
