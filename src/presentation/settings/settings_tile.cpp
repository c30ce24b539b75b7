/*
 * Builds the two widgets a settings list is made of: a clickable row and a section heading. The
 * row is a push button without text of its own; labels in a horizontal layout lie on it and give
 * it its look and its height. The constructor creates the labels and sets the icon and subtitle
 * colour through the setters that callers use later. It also records where a trailing control
 * belongs before it adds the chevron.
 */
#include "presentation/settings/settings_tile.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qm {

SettingsTile::SettingsTile(const QString& iconName, const QString& title, const QString& subtitle, bool chevron, QWidget* parent)
    : QPushButton(parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Style sheets write the namespace separator as two hyphens, so this selects qm::SettingsTile.
    // Naming the class keeps the rules off a plain button placed in the row.
    setStyleSheet(QStringLiteral("qm--SettingsTile { text-align: left; border: none; border-radius: 8px; background: transparent; }"
                                 "qm--SettingsTile:hover { background: %1; }"
                                 "qm--SettingsTile:focus { background: %1; }")
                      .arg(QColor::fromRgba(AppTheme::raised).name()));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 8, 12, 8);
    m_row->setSpacing(16);
    m_icon = new QLabel;
    m_icon->setFixedSize(24, 24);
    m_row->addWidget(m_icon);
    setIcon(iconName, QColor::fromRgba(AppTheme::icon));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(title);
    m_title->setObjectName(QStringLiteral("settings_tile_title"));
    m_title->setFont(AppTheme::font(AppTheme::TextStyle::bodyLarge));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::title).name()));
    m_subtitle = new QLabel(subtitle);
    m_subtitle->setObjectName(QStringLiteral("settings_tile_subtitle"));
    m_subtitle->setFont(AppTheme::font(AppTheme::TextStyle::bodyMedium));
    m_subtitle->setWordWrap(true);
    setSubtitleColor(QColor::fromRgba(AppTheme::bodyWeak));
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);
    // The icon and the texts are in the row by now, so this is 2. A control inserted at 2 later
    // pushes the chevron to 3 and stays left of it.
    m_trailingIndex = m_row->count();
    if (chevron) {
        auto* arrow = new QLabel;
        arrow->setPixmap(MaterialIcons::icon(QStringLiteral("chevron_right"), QColor::fromRgba(AppTheme::muted)).pixmap(24, 24));
        m_row->addWidget(arrow);
    }
}

void SettingsTile::setIcon(const QString& iconName, const QColor& color)
{
    m_icon->setPixmap(MaterialIcons::icon(iconName, color).pixmap(24, 24));
}

void SettingsTile::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void SettingsTile::setSubtitleColor(const QColor& color) { m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(color.name())); }

QString SettingsTile::titleText() const { return m_title->text(); }
QString SettingsTile::subtitleText() const { return m_subtitle->text(); }

void SettingsTile::setTrailing(QWidget* widget)
{
    // The old control leaves the layout at once but is destroyed only later, from the event loop.
    // The tile deletes it, so a caller must not use a control after replacing it.
    if (m_trailing) {
        m_row->removeWidget(m_trailing);
        m_trailing->deleteLater();
        m_trailing = nullptr;
    }
    if (widget) {
        m_trailing = widget;
        m_row->insertWidget(m_trailingIndex, widget, 0, Qt::AlignVCenter);
    }
}

// The button's own hint knows nothing of the labels, so the height comes from the row, with 64 as
// the floor: a row hint of 50 gives 64, one of 80 gives 80. The fixed vertical policy makes this
// the tile's height.
QSize SettingsTile::sizeHint() const { return {QPushButton::sizeHint().width(), std::max(64, m_row->sizeHint().height())}; }

SettingsSectionTitle::SettingsSectionTitle(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 24, 16, 8);
    m_label = new QLabel(title);
    m_label->setObjectName(QStringLiteral("settings_section_title"));
    QFont font = AppTheme::font(AppTheme::TextStyle::bodyMedium);
    font.setBold(true);
    font.setPixelSize(14);
    m_label->setFont(font);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::accent).name()));
    column->addWidget(m_label);
}

QString SettingsSectionTitle::text() const { return m_label->text(); }

} // namespace qm
