#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

class QLabel;
class QWidget;

namespace qm {

class AdaptiveSheet;

// The pieces the hazard cards and sheets (SIGMET, PIREP, TFR) are built from, so they look alike:
// the detail row, captions, tinted boxes, badges and the en_US date texts.
class HazardSheetParts {
public:
    // A small grey icon, "Label: " in grey and the value in white, on one line. The value label is
    // named objectName + "_value".
    static QWidget* detailRow(const QString& objectName, const QString& icon, const QString& label, const QString& value);
    // A small letter-spaced grey caption ("RAW TEXT").
    static QLabel* caption(const QString& text);
    // A box tinted with the colour (fill at fillAlpha, 1 px border at borderAlpha), rounded.
    static QWidget* tintedBox(const QString& objectName, const QColor& color, double fillAlpha, double borderAlpha);
    // A rounded badge: the text in the colour on the colour at backgroundAlpha.
    static QLabel* badge(const QString& objectName, const QString& text, const QColor& color, double backgroundAlpha = 0.2);
    // A Material glyph as a label of the pixel size in the colour.
    static QLabel* icon(const QString& name, int pixelSize, const QColor& color);
    // "Mar 7, 2025" and "14:05" of the local time.
    static QString localDate(const QDateTime& time);
    static QString localTime(const QDateTime& time);
    // One end of a validity period: caption, local date and local time, aligned one way.
    static QWidget* periodEnd(const QString& objectName, const QString& caption, const QDateTime& time, Qt::Alignment align);
    // Puts the content in a scroll area when the sheet is a dialog (the bottom sheet scrolls its
    // content itself) and gives it the sheet's surface.
    static QWidget* fitToSheet(AdaptiveSheet& sheet, QWidget* content);
};

} // namespace qm
