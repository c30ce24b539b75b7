#include "presentation/map/chart_selector.h"

#include "data/charts/chart_type.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/layout_items.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

ChartSelector::ChartSelector(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chart_selector"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#chart_selector { background: rgba(15,23,42,245); border: 1px solid #334155;"
                                 " border-radius: 12px; }"));
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 10, 8, 8);
    layout->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("CHART TYPE"));
    title->setStyleSheet(QStringLiteral("color: #64748B; font-size: 10px; font-weight: 600; letter-spacing: 1px;"
                                        " padding: 0 6px 6px 6px;"));
    layout->addWidget(title);
    m_options = new QVBoxLayout;
    m_options->setSpacing(2);
    layout->addLayout(m_options);
    setState(QStringLiteral("base_map"), {});
}

void ChartSelector::setState(const QString& selectedKey, const QStringList& availableIds)
{
    LayoutItems::clear(m_options);
    m_options->addWidget(option(QStringLiteral("base_map"), QStringLiteral("Base Map"), true,
        selectedKey == QLatin1String("base_map")));
    for (const ChartType& chart : ChartType::values()) {
        m_options->addWidget(option(chart.id, chart.name, availableIds.contains(chart.id), selectedKey == chart.id));
    }
    adjustSize();
}

QWidget* ChartSelector::option(const QString& key, const QString& label, bool available, bool selected)
{
    auto* button = new QPushButton;
    button->setObjectName(QStringLiteral("chart_option_") + key);
    button->setEnabled(available);
    button->setCursor(available ? Qt::PointingHandCursor : Qt::ArrowCursor);
    button->setFlat(true);
    const QString text = selected ? QStringLiteral("#FFFFFF") : (available ? QStringLiteral("#CBD5E1") : QStringLiteral("#475569"));
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                         " text-align: left; padding: 7px 8px; font-size: 13px; }"
                                         "QPushButton:hover { background: %3; }")
                              .arg(selected ? QStringLiteral("#2563EB") : QStringLiteral("transparent"), text,
                                  selected ? QStringLiteral("#2563EB") : QStringLiteral("rgba(51,65,85,128)")));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(8, 0, 8, 0);
    auto* name = new QLabel(label);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    name->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(text));
    row->addWidget(name, 1);
    if (!available) {
        auto* download = new QLabel(MaterialIcons::glyph(QStringLiteral("download")));
        download->setObjectName(QStringLiteral("chart_option_download"));
        download->setFont(MaterialIcons::font(16));
        download->setStyleSheet(QStringLiteral("color: #475569; background: transparent;"));
        row->addWidget(download);
        button->setToolTip(QStringLiteral("Not downloaded"));
    }
    button->setMinimumHeight(34);
    connect(button, &QPushButton::clicked, this, [this, key] { Q_EMIT chosen(key); });
    return button;
}

} // namespace qm
