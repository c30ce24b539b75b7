#pragma once

#include <QColor>
#include <QString>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidget;

namespace qm {

// The building blocks of the ADS-B settings page in its dark card style: texts and icons, titled
// cards, radio rows that react anywhere on the row, wide buttons and the status card's rows.

inline constexpr QRgb kAdsbGrey = 0xFF64748B;
inline constexpr QRgb kAdsbAmber = 0xFFFBBF24;
inline constexpr QRgb kAdsbGreen = 0xFF22C55E;
inline constexpr QRgb kAdsbRed = 0xFFEF4444;
inline constexpr QRgb kAdsbBlue = 0xFF3B82F6;
inline constexpr int kAdsbMaxWidth = 800;

// "#rrggbb" for a style sheet.
QString adsbColorName(QRgb rgb);
QLabel* adsbText(const QString& text, QRgb color, int pixelSize, bool bold = false);
QLabel* adsbIcon(const QString& name, QRgb color, int size = 20);
void setAdsbIcon(QLabel* label, const QString& name, QRgb color);
// A titled card of the settings list; rows go into the returned layout.
QVBoxLayout* adsbSection(QVBoxLayout* column, const QString& title, QWidget** sectionOut);
// A radio row with a title and a subtitle, in the group; the subtitle label when asked for.
QRadioButton* adsbChoice(QVBoxLayout* rows, QButtonGroup* group, const QString& key, const QString& title, const QString& subtitle,
                         QLabel** subtitleOut = nullptr);
QPushButton* adsbWideButton(const QString& key);
void styleWideButton(QPushButton* button, QRgb color);
// A title and value row of the status card.
QLabel* adsbStatusRow(QVBoxLayout* rows, const QString& key, const QString& title, QWidget** rowOut = nullptr,
                      QLabel** iconOut = nullptr);

} // namespace qm
