/*
 * Shows a titled header button that folds the content below it in and out. The button's checked
 * state is the only record of being expanded; clicks and calls from code both end in
 * setExpanded(), which brings the icon and the content into line with it.
 */
#include "presentation/aircraft/collapsible_section.h"

#include "presentation/aircraft/aircraft_form_kit.h"
#include "presentation/common/material_icons.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace qm {

CollapsibleSection::CollapsibleSection(const QString& title, bool expanded, QWidget* parent)
    : QWidget(parent), m_header(new QToolButton(this)), m_content(new QWidget(this)), m_contentLayout(new QVBoxLayout(m_content))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // A button would take "&" for a shortcut mark ("Climb & Descent").
    m_header->setText(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_header->setCheckable(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setAutoRaise(true);
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 14px; font-weight: 700; text-align: left; padding: 6px 0; border: none; }")
                                .arg(QColor::fromRgb(AircraftFormKit::accent).name()));
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(12);
    column->addWidget(m_header);
    column->addWidget(m_content);
    connect(m_header, &QToolButton::toggled, this, &CollapsibleSection::setExpanded);
    // Called directly because a new button is already unchecked: for false no toggled signal would
    // come, and the icon and visibility would stay unset.
    setExpanded(expanded);
}

bool CollapsibleSection::isExpanded() const { return m_header->isChecked(); }

// setChecked() emits toggled only on a real change, which calls this method once more with the
// same value. That inner call finds nothing to change, so the recursion stops there.
void CollapsibleSection::setExpanded(bool expanded)
{
    m_header->setChecked(expanded);
    m_header->setIcon(MaterialIcons::icon(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                          QColor::fromRgb(AircraftFormKit::accent)));
    m_content->setVisible(expanded);
}

} // namespace qm
