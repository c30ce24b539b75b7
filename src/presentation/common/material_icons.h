#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

#include <optional>

namespace qm {

// Icons drawn from the embedded Material Icons font by name ("map", "cloud", "settings" …). The
// font has one style, so an outline/filled pair is told apart by colour. Icons are drawn from
// the glyph at the size asked for, so they stay sharp at any scale factor.
class MaterialIcons {
public:
    // The font's family name; loads the font from the resources on first use.
    static QString family();
    // The glyph of a name from the package's list, or none for an unknown name.
    static std::optional<char32_t> codepoint(const QString& name);
    // The glyph as text, empty for an unknown name.
    static QString glyph(const QString& name);
    static QFont font(int pixelSize);

    // An icon of the glyph in one colour; the selected/on states may have their own colour.
    static QIcon icon(const QString& name, const QColor& color = QColor::fromRgba(0xFF94A3B8));
    static QIcon icon(const QString& name, const QColor& color, const QColor& selectedColor);
};

} // namespace qm
