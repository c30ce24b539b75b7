#pragma once

#include "domain/pads/scratchpad_pad.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

// One printed row of a pad form: a key letter on CRAFT rows, its caption, an optional prompt.
struct PadFormRow {
    QString letter;
    QString label;
    std::optional<QString> hint;
};

struct PadFormZone {
    std::optional<QString> title;
    std::vector<PadFormRow> rows;
};

struct PadFormRowRect {
    QRectF rect;
    PadFormRow row;
    // Whether the row opens its zone (no divider above it).
    bool firstInZone = false;
};

// The height of a titled zone's header band.
inline constexpr double kPadZoneHeaderHeight = 26.0;

// The form of a template; empty for blank and text pads.
const std::vector<PadFormZone>& padFormZones(PadTemplate padTemplate);
// The rows laid over the canvas: full width, the height shared out after the header bands.
std::vector<PadFormRowRect> padFormRowRects(PadTemplate padTemplate, QSizeF canvas);

} // namespace qm
