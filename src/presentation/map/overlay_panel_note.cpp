/*
 * Builds a small row from a tinted icon and a wrapping label; the text is also stored so that
 * callers can read it back without the label.
 */
#include "presentation/map/overlay_panel_note.h"

#include "presentation/common/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>

namespace qm {

OverlayPanelNote::OverlayPanelNote(const QString& key, const QString& text, const QString& icon, QRgb color, QWidget* parent)
    : QWidget(parent), m_text(text)
{
    setObjectName(key);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(28, 0, 0, 2);
    row->setSpacing(4);
    auto* glyph = new QLabel(this);
    glyph->setPixmap(MaterialIcons::icon(icon, QColor::fromRgba(color)).pixmap(12, 12));
    glyph->setAlignment(Qt::AlignTop);
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    // name() gives #RRGGBB without the alpha, so kAmber becomes #fbbf24 and a translucent colour
    // would show opaque text.
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(QColor::fromRgba(color).name()));
    row->addWidget(glyph, 0, Qt::AlignTop);
    row->addWidget(label, 1);
}

} // namespace qm
