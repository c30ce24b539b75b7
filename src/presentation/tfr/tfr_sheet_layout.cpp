#include "presentation/tfr/tfr_sheet_layout.h"

#include "presentation/tfr/tfr_type_style.h"
#include "presentation/weather/hazard_sheet_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qm {
namespace {

using Parts = HazardSheetParts;

QWidget* tfrPeriodEnd(const QString& objectName, const QString& caption, const QDateTime& time, Qt::Alignment align)
{
    auto* box = new QWidget;
    box->setObjectName(objectName);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* title = new QLabel(caption);
    title->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px;"));
    auto* date = new QLabel(Parts::localDate(time));
    date->setObjectName(objectName + QStringLiteral("_date"));
    date->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 14px; font-weight: 600;"));
    auto* clock = new QLabel(Parts::localTime(time) + QStringLiteral(" Local"));
    clock->setObjectName(objectName + QStringLiteral("_time"));
    clock->setStyleSheet(QStringLiteral("color: #CBD5E1; font-size: 13px;"));
    for (QLabel* label : {title, date, clock}) {
        label->setAlignment(align);
        column->addWidget(label);
    }
    return box;
}

} // namespace

TfrSheetLayout::Status TfrSheetLayout::status(const Tfr& tfr, const QDateTime& now)
{
    if (tfr.isActive(now)) {
        return {QStringLiteral("ACTIVE"), QColor::fromRgba(0xFFF44336)};
    }
    if (tfr.isExpired(now)) {
        return {QStringLiteral("EXPIRED"), QColor::fromRgba(0xFF94A3B8)};
    }
    return {QStringLiteral("UPCOMING"), QColor::fromRgba(0xFFFF9800)};
}

QWidget* TfrSheetLayout::header(const Tfr& tfr, const QDateTime& now, const QStringList& headerLines, bool monospaceFirst)
{
    const QColor color = TfrTypeStyle::color(tfr.tfrType);
    QWidget* box = Parts::tintedBox(QStringLiteral("tfr_detail_header"), color, 0.15, 0.3);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    QLabel* icon = Parts::icon(TfrTypeStyle::icon(tfr.tfrType), 22, color);
    icon->setObjectName(QStringLiteral("tfr_detail_icon"));
    top->addWidget(icon);
    auto* caption = new QLabel(QStringLiteral("TEMPORARY FLIGHT RESTRICTION"));
    caption->setWordWrap(true);
    caption->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 10px; font-weight: 600; letter-spacing: 1px;"));
    top->addWidget(caption, 1);
    const Status s = status(tfr, now);
    top->addWidget(Parts::badge(QStringLiteral("tfr_detail_status"), s.text, s.color));
    column->addLayout(top);
    auto* label = new QLabel(enumLabel(tfr.tfrType));
    label->setObjectName(QStringLiteral("tfr_detail_type"));
    label->setProperty("color", color);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 22px; font-weight: bold;").arg(color.name()));
    column->addWidget(label);
    for (int i = 0; i < headerLines.size(); ++i) {
        auto* line = new QLabel(headerLines[i]);
        line->setObjectName(QStringLiteral("tfr_detail_line_%1").arg(i));
        line->setWordWrap(true);
        const bool mono = monospaceFirst && i == 0;
        line->setStyleSheet(mono ? QStringLiteral("color: #F1F5F9; font-family: monospace; font-size: 14px; font-weight: 600;")
                                 : QStringLiteral("color: #F1F5F9; font-size: 13px;"));
        column->addWidget(line);
    }
    return box;
}

QWidget* TfrSheetLayout::effectivePeriod(const Tfr& tfr)
{
    QWidget* box = Parts::tintedBox(QStringLiteral("tfr_detail_period"), QColor::fromRgba(0xFF1E293B), 1.0, 1.0);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);
    column->addWidget(Parts::caption(QStringLiteral("EFFECTIVE PERIOD")));
    auto* ends = new QHBoxLayout;
    ends->addWidget(tfrPeriodEnd(QStringLiteral("tfr_detail_from"), QStringLiteral("From"), tfr.effectiveDate, Qt::AlignLeft), 1);
    ends->addWidget(Parts::icon(QStringLiteral("arrow_forward"), 18, QColor::fromRgba(0xFF64748B)));
    ends->addWidget(tfrPeriodEnd(QStringLiteral("tfr_detail_to"), QStringLiteral("To"), tfr.expireDate, Qt::AlignRight), 1);
    column->addLayout(ends);
    return box;
}

void TfrSheetLayout::addDescription(QVBoxLayout* column, const Tfr& tfr, int textSize)
{
    if (!tfr.description || tfr.description->isEmpty()) {
        return;
    }
    column->addWidget(Parts::caption(QStringLiteral("DESCRIPTION")));
    auto* text = new QLabel(*tfr.description);
    text->setObjectName(QStringLiteral("tfr_detail_description"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setStyleSheet(QStringLiteral("color: #E2E8F0; font-size: %1px; background: #1E293B; border-radius: 8px; padding: 10px;").arg(textSize));
    column->addWidget(text);
}

QWidget* TfrSheetLayout::warning(const QString& text, const QColor& textColor, const QColor& background)
{
    QWidget* box = Parts::tintedBox(QStringLiteral("tfr_detail_warning"), background, 0.1, 0.3);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(Parts::icon(QStringLiteral("warning"), 18, textColor), 0, Qt::AlignTop);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("tfr_detail_warning_text"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(textColor.name()));
    row->addWidget(label, 1);
    return box;
}

} // namespace qm
