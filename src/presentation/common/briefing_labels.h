#pragma once

#include <QLabel>
#include <QRgb>
#include <QString>

namespace qm {

// The text pieces the briefing pages are built from (the route briefing's cards and the flight
// service's sections): plain-text labels in a colour and pixel size, icons, tinted badges, and
// one-line or line-capped texts for reports whose length is not known.
class BriefingLabels {
public:
    static QLabel* text(const QString& text, QRgb color, int px, bool bold = false, bool mono = false, bool wrap = true);
    // One line that ends in "…" at the width it is given; the whole text is its tooltip.
    static QLabel* elided(const QString& text, QRgb color, int px, bool bold = false, bool mono = false);
    // At most a number of lines at the label's width; a long text keeps its start as the tooltip.
    static QLabel* clamped(const QString& text, QRgb color, int px, int lines, bool mono);
    static QLabel* icon(const QString& name, QRgb color, int px = 18);
    // The text in the colour on that colour at 20 %.
    static QLabel* badge(const QString& text, QRgb color, bool mono = true);
    // The style of a label's font and colour.
    static QString style(QRgb color, int px, bool bold, bool mono);
};

} // namespace qm
