#include "presentation/common/briefing_labels.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/elided_label.h"
#include "presentation/common/material_icons.h"

namespace qm {

QString BriefingLabels::style(QRgb color, int px, bool bold, bool mono)
{
    QString style = QStringLiteral("color: %1; font-size: %2px; background: transparent;").arg(AppTheme::rgba(color)).arg(px);
    if (bold) {
        style += QStringLiteral(" font-weight: 700;");
    }
    if (mono) {
        style += QStringLiteral(" font-family: monospace;");
    }
    return style;
}

QLabel* BriefingLabels::text(const QString& text, QRgb color, int px, bool bold, bool mono, bool wrap)
{
    auto* label = new QLabel(text);
    label->setWordWrap(wrap);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style(color, px, bold, mono));
    return label;
}

QLabel* BriefingLabels::elided(const QString& text, QRgb color, int px, bool bold, bool mono)
{
    auto* label = new ElidedLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style(color, px, bold, mono));
    return label;
}

QLabel* BriefingLabels::clamped(const QString& text, QRgb color, int px, int lines, bool mono)
{
    QLabel* label = BriefingLabels::text(text, color, px, false, mono);
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * lines + 4);
    label->setToolTip(text.size() > 120 ? text.left(600) : QString());
    return label;
}

QLabel* BriefingLabels::icon(const QString& name, QRgb color, int px)
{
    auto* icon = new QLabel;
    icon->setPixmap(MaterialIcons::icon(name, QColor::fromRgba(color)).pixmap(px, px));
    icon->setFixedSize(px, px);
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    return icon;
}

QLabel* BriefingLabels::badge(const QString& text, QRgb color, bool mono)
{
    auto* badge = new QLabel(text);
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 1px 6px; font-size: 11px; font-weight: 700;%3")
                             .arg(AppTheme::rgba(color), AppTheme::rgba(color, 0.2), mono ? QStringLiteral(" font-family: monospace;") : QString()));
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}

} // namespace qm
