#include "presentation/airport/airport_info_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qm {

AirportInfoCard::AirportInfoCard(const QString& key, const QString& title, QWidget* parent) : QFrame(parent), m_key(key)
{
    setObjectName(key);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#%1 { background: #0F172A; border: 1px solid #1E293B; border-radius: 12px; }").arg(key));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    auto* heading = new QLabel(title);
    heading->setObjectName(key + QStringLiteral("_title"));
    heading->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px; font-weight: 700; letter-spacing: 1px; border: none;"));
    column->addWidget(heading);
    m_body = new QVBoxLayout;
    m_body->setSpacing(4);
    column->addLayout(m_body);
}

QWidget* AirportInfoCard::addRow(const QString& label, const QString& value, bool emphasised, const QString& valueColor)
{
    auto* row = new QWidget;
    row->setObjectName(m_key + QStringLiteral("_row"));
    row->setProperty("rowLabel", label);
    row->setProperty("rowValue", value);
    row->setProperty("emphasised", emphasised);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* name = new QLabel(label);
    name->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 13px; border: none;"));
    layout->addWidget(name);
    layout->addStretch(1);
    auto* text = new QLabel(value);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text->setWordWrap(true);
    const QString color = valueColor.isEmpty() ? QStringLiteral("#E2E8F0") : valueColor;
    text->setStyleSheet(QStringLiteral("color: %1; font-family: monospace; font-size: %2px; %3 border: none;")
                            .arg(color)
                            .arg(emphasised ? 17 : 13)
                            .arg(emphasised ? QStringLiteral("font-weight: 700;") : QString()));
    layout->addWidget(text, 2);
    m_body->addWidget(row);
    return row;
}

QWidget* AirportInfoCard::addRow(const QString& label, const QString& value, const QString& subtitle, bool emphasised)
{
    auto* row = new QWidget;
    row->setObjectName(m_key + QStringLiteral("_row"));
    row->setProperty("rowLabel", label);
    row->setProperty("rowValue", value);
    row->setProperty("rowSubtitle", subtitle);
    row->setProperty("emphasised", emphasised);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* name = new QLabel(label);
    name->setStyleSheet(QStringLiteral("color: #CBD5E1; font-size: 13px; font-weight: 600; border: none;"));
    names->addWidget(name);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle);
        sub->setWordWrap(true);
        sub->setStyleSheet(QStringLiteral("color: #64748B; font-size: 11px; border: none;"));
        names->addWidget(sub);
    }
    layout->addLayout(names, 1);
    auto* text = new QLabel(value);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setStyleSheet(QStringLiteral("color: #E2E8F0; font-family: monospace; font-size: %1px; %2 border: none;")
                            .arg(emphasised ? 17 : 14)
                            .arg(emphasised ? QStringLiteral("font-weight: 700;") : QString()));
    layout->addWidget(text, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_body->addWidget(row);
    return row;
}

void AirportInfoCard::addHeading(const QString& text)
{
    auto* heading = new QLabel(text);
    heading->setObjectName(m_key + QStringLiteral("_heading"));
    heading->setStyleSheet(QStringLiteral("color: #60A5FA; font-size: 11px; font-weight: 700; letter-spacing: 1px; border: none; "
                                          "padding-top: 6px;"));
    m_body->addWidget(heading);
}

void AirportInfoCard::addDivider()
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #1E293B; border: none;"));
    m_body->addWidget(line);
}

void AirportInfoCard::addWidget(QWidget* widget)
{
    m_body->addWidget(widget);
}

QList<QPair<QString, QString>> AirportInfoCard::rows() const
{
    QList<QPair<QString, QString>> out;
    for (const QWidget* row : findChildren<QWidget*>(m_key + QStringLiteral("_row"))) {
        out.append({row->property("rowLabel").toString(), row->property("rowValue").toString()});
    }
    return out;
}

} // namespace qm
