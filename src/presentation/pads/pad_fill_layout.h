#pragma once

#include "domain/pads/pad_form.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTextLayout>

#include <memory>
#include <optional>

namespace qm {

// A typed fill laid out on its form row: white, bold italic, at most two lines cut with "…".
struct PadFillLayout {
    std::shared_ptr<QTextLayout> layout;
    QPointF position;
    QSizeF size;
    double fontPixelSize = 0.0;
    PadFormRow row;
    QRectF rowRect;

    void draw(QPainter& painter) const;
};

// Where the fill's text goes on a canvas of that size; none when its letter names no row of the
// form or the row leaves no room.
std::optional<PadFillLayout> padFillLayout(PadTemplate padTemplate, const PadFill& fill, QSizeF canvas);
// The laid-out text's box grown by 8 px on every side: where the eraser finds the fill.
std::optional<QRectF> padFillRect(PadTemplate padTemplate, const PadFill& fill, QSizeF canvas);

// The key letter's pixel size on a row of that height, and the fill text's.
double padLetterPixelSize(double rowHeight);
double padFillPixelSize(double rowHeight);
// The font of a row's key letter.
QFont padLetterFont(double rowHeight);

} // namespace qm
