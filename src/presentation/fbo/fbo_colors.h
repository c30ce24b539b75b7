#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace qm {

// The colours and small pieces the FBO card, the report sheet and the price displays share.
class FboColors {
public:
    static constexpr QRgb amber = 0xFFFBBF24;
    static constexpr QRgb blue = 0xFF60A5FA;
    static constexpr QRgb green = 0xFF4ADE80;
    static constexpr QRgb grey = 0xFF94A3B8;

    // Prices: green monospace figures.
    static QFont priceFont(int pixelSize, bool bold = true);
    // A label of the given colour, size and weight.
    static QLabel* label(const QString& text, QRgb color, int pixelSize, int weight = 400);
    // A small rounded box tinted with its colour at 15 %, holding an icon and a bold label.
    static QWidget* tintedChip(const QString& icon, const QString& text, QRgb color, const QString& objectName);
};

} // namespace qm
