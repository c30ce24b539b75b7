#pragma once

#include "domain/filing/filing_lifecycle.h"

#include <QColor>
#include <QString>

#include <initializer_list>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace qm {

// The filing screens' shared pieces: colours that carry meaning, banners, headings and boxes.
class FilingUi {
public:
    static constexpr QRgb red = 0xFFEF4444;
    static constexpr QRgb amber = 0xFFFBBF24;
    static constexpr QRgb green = 0xFF4ADE80;
    static constexpr QRgb cyan = 0xFF22D3EE;
    static constexpr QRgb grey = 0xFF94A3B8;

    // A box tinted with the colour, its text in that colour.
    static QLabel* banner(const QString& text, QRgb color, const QString& objectName = {});
    static void setBanner(QLabel* banner, const QString& text, QRgb color);
    static QLabel* heading(const QString& text);
    static QLabel* text(const QString& text, QRgb color, int pixelSize = 13, int weight = 400);
    // A captioned text box with an optional help line; the box carries objectName.
    static QWidget* field(const QString& caption, const QString& objectName, const QString& help = {}, QLineEdit** out = nullptr);
    static QPushButton* button(const QString& text, const QString& icon, QRgb color, const QString& objectName, bool filled = false);
    // A frameless vertical scroll area around a sheet's body.
    static QScrollArea* scroll(QWidget* content);
    // The widgets side by side, sharing the width equally.
    static QWidget* row(std::initializer_list<QWidget*> widgets);
    // One side of a two-way choice (IFR/VFR), lit when selected.
    static QString segmentStyle(bool selected);

    // The status line of a plan by status and window (the filing sheet's and the filed-plans sheet's).
    static QString headline(FilingStatus status, FilingWindow window);
    // "HH:MMZ" of a UTC time.
    static QString zulu(const QDateTime& utc);
};

} // namespace qm
