#pragma once

#include "domain/common/enum_names.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

// The printed form a pad is drawn on; text pads hold typed text instead of ink.
enum class PadTemplate { blank, craft, atis, flightFollowing, popupIfr, hold, text };

// Stored in records and on the backend as the lower-case value ("flight_following"); the label is
// the display name, also the default name of a new pad ("CRAFT Clearance").
template <>
struct EnumNames<PadTemplate> {
    static constexpr std::string_view type = "PadTemplate";
    static constexpr std::array<std::string_view, 7> members = {
        "blank", "craft", "atis", "flightFollowing", "popupIfr", "hold", "text"};
    static constexpr std::array<std::string_view, 7> stored = {
        "blank", "craft", "atis", "flight_following", "popup_ifr", "hold", "text"};
    static constexpr std::array<std::string_view, 7> labels = {
        "Blank", "CRAFT Clearance", "ATIS", "Flight Following", "Pop-up IFR", "Holding", "Text Note"};
};

// The line shown under the label in the template picker.
QString padTemplateDescription(PadTemplate padTemplate);
// The Material Icons glyph name.
QString padTemplateIcon(PadTemplate padTemplate);
// The template whose value equals the text lower-cased; blank when none does.
PadTemplate padTemplateFromString(const QString& text);

// A named pad. Ink pads keep the ink content JSON in content; text pads the typed text.
struct ScratchpadPad {
    QString id;
    QString name;
    PadTemplate padTemplate = PadTemplate::blank;
    QString content;
    QDateTime updatedAt;

    bool operator==(const ScratchpadPad&) const = default;

    // The one copy operation: new content, everything else kept.
    ScratchpadPad copyWith(const QString& newContent) const;
};

// A point as fractions of the canvas width and height.
struct InkPoint {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const InkPoint&) const = default;
};

struct InkStroke {
    static constexpr double thinWidth = 2.5;
    static constexpr double thickWidth = 5.0;

    std::vector<InkPoint> points;
    // Logical pixels, independent of the canvas size.
    double width = thinWidth;
    // An index into the ink palette, not a colour value.
    int colour = 0;

    bool operator==(const InkStroke&) const = default;

    // The ARGB colour an index paints: the index modulo 2, non-negative; 0 white, 1 magenta.
    static quint32 paletteArgb(int colour);
};

// A short typed text on a lettered row of the template form.
struct PadFill {
    QString r;
    QString t;

    bool operator==(const PadFill&) const = default;
};

// The ink content format. The readers are independent and never fail: damaged strokes still
// leave the fills and plan tag readable, and the reverse.
std::vector<InkStroke> decodeStrokes(const QString& content);
std::vector<PadFill> decodePadFills(const QString& content);
std::optional<QString> decodePadPlanFid(const QString& content);
QString encodeStrokes(const std::vector<InkStroke>& strokes, const std::vector<PadFill>& fills,
                      const std::optional<QString>& planFid);

} // namespace qm
