#include "presentation/fbo/fbo_colors.h"

#include "presentation/common/app_theme.h"

#include "presentation/common/material_icons.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>

namespace qm {

QFont FboColors::priceFont(int pixelSize, bool bold)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QLabel* FboColors::label(const QString& text, QRgb color, int pixelSize, int weight)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(color).name()));
    return label;
}

QWidget* FboColors::tintedChip(const QString& icon, const QString& text, QRgb color, const QString& objectName)
{
    auto* chip = new QFrame;
    chip->setObjectName(objectName);
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 4px; }").arg(objectName, AppTheme::rgba(color, 0.15)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(5, 1, 6, 1);
    row->setSpacing(3);
    auto* glyph = new QLabel(MaterialIcons::glyph(icon));
    glyph->setFont(MaterialIcons::font(11));
    glyph->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(color).name()));
    QLabel* name = label(text, color, 10, 700);
    name->setObjectName(objectName + QStringLiteral("_label"));
    row->addWidget(glyph);
    row->addWidget(name);
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

} // namespace qm
