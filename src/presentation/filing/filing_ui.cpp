#include "presentation/filing/filing_ui.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"

#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {
QScrollArea* FilingUi::scroll(QWidget* content)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

QWidget* FilingUi::row(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget* w : widgets) {
        layout->addWidget(w, 1);
    }
    return row;
}

QString FilingUi::segmentStyle(bool selected)
{
    return selected ? QStringLiteral("QPushButton { background: rgba(37,99,235,0.35); color: #F1F5F9; border: 1px solid #3B82F6; "
                                     "padding: 7px 18px; font-weight: 600; }")
                    : QStringLiteral("QPushButton { background: transparent; color: #94A3B8; border: 1px solid #334155; padding: 7px 18px; }");
}

QLabel* FilingUi::banner(const QString& text, QRgb color, const QString& objectName)
{
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setBanner(label, text, color);
    return label;
}

void FilingUi::setBanner(QLabel* banner, const QString& text, QRgb color)
{
    banner->setText(text);
    banner->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 8px 10px; "
                                         "font-size: 13px; }")
                              .arg(QColor::fromRgba(color).name(), AppTheme::rgba(color, 0.12), AppTheme::rgba(color, 0.45)));
}

QLabel* FilingUi::heading(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; font-weight: 600; padding-top: 8px; }")
                             .arg(QColor::fromRgb(AppTheme::title).name()));
    return label;
}

QLabel* FilingUi::text(const QString& text, QRgb color, int pixelSize, int weight)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; }")
                             .arg(QColor::fromRgba(color).name())
                             .arg(pixelSize)
                             .arg(weight));
    return label;
}

QWidget* FilingUi::field(const QString& caption, const QString& objectName, const QString& help, QLineEdit** out)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(text(caption, AppTheme::bodyWeak, 12, 500));
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setAccessibleName(caption);
    column->addWidget(edit);
    if (!help.isEmpty()) {
        column->addWidget(text(help, AppTheme::muted, 11));
    }
    if (out) {
        *out = edit;
    }
    return box;
}

QPushButton* FilingUi::button(const QString& label, const QString& icon, QRgb color, const QString& objectName, bool filled)
{
    auto* b = new QPushButton(label);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty()) {
        b->setIcon(MaterialIcons::icon(icon, filled ? QColor::fromRgba(0xFF0F172A) : QColor::fromRgba(color)));
    }
    const QString c = QColor::fromRgba(color).name();
    if (filled) {
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #0F172A; border: none; border-radius: 10px; padding: 9px 16px; "
                                        "font-weight: 600; } QPushButton:disabled { background: #334155; color: #94A3B8; }")
                             .arg(c));
    } else {
        b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 10px; "
                                        "padding: 8px 14px; font-weight: 600; } QPushButton:disabled { color: #475569; border-color: #334155; }")
                             .arg(c, AppTheme::rgba(color, 0.6)));
    }
    return b;
}

QString FilingUi::headline(FilingStatus status, FilingWindow window)
{
    const QString purged = QStringLiteral("Expired — ATC purged this plan (2 h after ETD)");
    switch (status) {
    case FilingStatus::draft: return QStringLiteral("Draft — not filed");
    case FilingStatus::filed:
        switch (window) {
        case FilingWindow::holdingPen:
            return QStringLiteral("Filed with Flight Service — ATC has no record yet (transmits ~22.5 h before departure)");
        case FilingWindow::transmitted: return QStringLiteral("Filed — awaiting ATC acknowledgment");
        case FilingWindow::lockedOut: return QStringLiteral("Filed — inside the ATC window; changes by phone only");
        case FilingWindow::purged: return purged;
        }
        break;
    case FilingStatus::acknowledged: return window == FilingWindow::purged ? purged : QStringLiteral("ATC has your flight plan");
    case FilingStatus::active: return QStringLiteral("Active — remember to close after landing");
    case FilingStatus::cancelled: return QStringLiteral("Cancelled");
    case FilingStatus::closed: return QStringLiteral("Closed");
    case FilingStatus::expired: return purged;
    case FilingStatus::rejected: return QStringLiteral("REJECTED by ATC — this plan will not be worked. Contact Flight Service.");
    }
    return {};
}

QString FilingUi::zulu(const QDateTime& utc) { return utc.toUTC().toString(QStringLiteral("HH:mm")) + QLatin1Char('Z'); }

} // namespace qm
