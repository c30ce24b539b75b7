#include "presentation/route/nav_log_parts.h"

#include "presentation/route/route_panel_kit.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace qm {

QWidget* NavLogParts::stat(const QString& label, QLabel*& value, QRgb colour, Qt::Alignment alignment, const QString& key, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    QLabel* caption = RoutePanelKit::label(label, grey, 10, QFont::DemiBold, box);
    caption->setAlignment(alignment);
    column->addWidget(caption);
    value = new QLabel(box);
    value->setObjectName(key);
    value->setFont(RoutePanelKit::mono(14, QFont::Bold));
    value->setAlignment(alignment);
    value->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(colour).name()));
    column->addWidget(value);
    return box;
}

QString NavLogParts::gallons(double gallons)
{
    return QString::number(gallons, 'f', 1) + QStringLiteral(" gal");
}

void NavLogParts::restyle(QWidget* widget, const QString& styleSheet)
{
    if (widget->styleSheet() != styleSheet) {
        widget->setStyleSheet(styleSheet);
    }
}

} // namespace qm
