#pragma once

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace qm {

// The pieces the aircraft and weight-and-balance screens share, so that the five screens look
// alike: the top bar, icon buttons, cards and titles.
class AircraftFormKit {
public:
    // The pink accent of the aircraft screens.
    static constexpr QRgb accent = 0xFFD946EF;
    static constexpr QRgb grey = 0xFF9E9E9E;
    static constexpr QRgb green = 0xFF4CAF50;
    static constexpr QRgb red = 0xFFF44336;
    static constexpr QRgb amber = 0xFFF59E0B;

    // An icon button with a tooltip and, for the tests, an object name.
    static QToolButton* iconButton(const QString& icon, const QString& tooltip, const QString& objectName, QColor color = QColor());
    // A bar: the leading button, the title (objectName "screen_title"), then the actions.
    static QWidget* topBar(QToolButton* leading, const QString& title, const QList<QWidget*>& actions);
    // A card frame with its column.
    static QFrame* card(QVBoxLayout** column);
    // A section title in the accent colour, 14 px bold.
    static QLabel* sectionHeader(const QString& title);
    static QLabel* label(const QString& text, QRgb color, int pixelSize, int weight = 400);
    // The number with that many decimals, halves rounded away from zero.
    static QString fixed(double value, int decimals);
};

} // namespace qm
