#pragma once

#include "domain/pads/scratchpad_pad.h"

#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;

namespace qm {

// The ink layer over the form: the fills first, then the committed strokes oldest first, then
// the stroke in progress, so ink lies over typed text.
class InkPainter {
public:
    InkPainter(const std::vector<InkStroke>& strokes, const std::optional<InkStroke>& inProgress, PadTemplate padTemplate,
               const std::vector<PadFill>& fills);

    void paint(QPainter& painter, QSizeF canvas) const;

    static void paintFills(QPainter& painter, QSizeF canvas, PadTemplate padTemplate, const std::vector<PadFill>& fills);
    // A one-point stroke is a dot as wide as the stroke (the round cap).
    static void paintStroke(QPainter& painter, QSizeF canvas, const InkStroke& stroke);

private:
    const std::vector<InkStroke>* m_strokes;
    const std::optional<InkStroke>* m_inProgress;
    PadTemplate m_template;
    const std::vector<PadFill>* m_fills;
};

} // namespace qm
