/*
 * Converts ink pads between their JSON text and strokes, row fills and a plan tag, and supplies
 * the picker texts of the templates. Each decoder parses the content afresh through contentObject
 * and looks only at its own key, so bad data under one key leaves the others readable. Text that
 * is not a JSON object gives every decoder its empty result. encodeStrokes writes the same short
 * keys the decoders look up, so a key has to change on both sides together.
 */
#include "domain/pads/scratchpad_pad.h"

#include "domain/common/json_text_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cmath>
#include <limits>

namespace qm {

namespace {

// The picker's description and glyph of each template, in PadTemplate's declaration order.
struct PadTemplatePicker {
    const char* description;
    const char* icon;
};

// pickerOf indexes this by the enum's numeric value. Swapping two entries still compiles but shows
// them under the wrong templates.
constexpr std::array<PadTemplatePicker, 7> kPadTemplatePickers{{
    {"Free-form handwriting", "gesture"},
    {"Copy an IFR clearance: C-R-A-F-T rows", "assignment"},
    {"Wind, visibility, ceiling, altimeter, runway", "cloud"},
    {"Pre-write your request call, then copy the reply", "radar"},
    {"Pre-write your request, then copy the CRAFT clearance", "cloud_upload"},
    {"Fix, direction, radial, legs, turns, EFC", "loop"},
    {"Typed notes", "notes"},
}};

const PadTemplatePicker& pickerOf(PadTemplate padTemplate)
{
    return kPadTemplatePickers.at(static_cast<std::size_t>(padTemplate));
}

// Gives nullopt for empty text, for a parse error and for JSON whose top level is an array, so the
// three decoders agree on what counts as unreadable.
std::optional<QJsonObject> contentObject(const QString& content)
{
    if (content.isEmpty()) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

// Any malformed number or list in a stroke makes the whole stroke list unreadable.
struct MalformedInk {};

// Only a missing or null value takes the fallback. With a fallback of 2.5, null gives 2.5, while
// the text "3" throws and so voids the whole stroke list.
double numberOr(const QJsonValue& value, double fallback)
{
    if (value.isUndefined() || value.isNull()) {
        return fallback;
    }
    if (!value.isDouble()) {
        throw MalformedInk{};
    }
    return value.toDouble();
}

int colourIndex(const QJsonValue& value)
{
    // Fractions are cut towards zero: 1.9 becomes 1 and -1.9 becomes -1.
    const double truncated = std::trunc(numberOr(value, 0.0));
    // The range test comes before the cast because converting a double outside int's range is
    // undefined. Its negated form also turns away a value that is not a number.
    if (!(truncated >= std::numeric_limits<int>::min() && truncated <= std::numeric_limits<int>::max())) {
        throw MalformedInk{};
    }
    return static_cast<int>(truncated);
}

InkStroke readStroke(const QJsonObject& object)
{
    InkStroke stroke;
    stroke.width = numberOr(object.value(QLatin1StringView("w")), InkStroke::thinWidth);
    stroke.colour = colourIndex(object.value(QLatin1StringView("c")));
    const QJsonValue points = object.value(QLatin1StringView("p"));
    // A stroke without a point list is kept, with its width and colour and no points.
    if (points.isUndefined() || points.isNull()) {
        return stroke;
    }
    if (!points.isArray()) {
        throw MalformedInk{};
    }
    for (const QJsonValue point : points.toArray()) {
        // An entry that is no array or has fewer than two items is dropped alone, but a pair
        // holding a non-number voids everything: [0.5] is skipped, [0.5, "x"] throws. Items after
        // the second are ignored.
        if (!point.isArray() || point.toArray().size() < 2) {
            continue;
        }
        const QJsonArray pair = point.toArray();
        if (!pair[0].isDouble() || !pair[1].isDouble()) {
            throw MalformedInk{};
        }
        stroke.points.push_back({pair[0].toDouble(), pair[1].toDouble()});
    }
    return stroke;
}

// Four decimals, halves away from zero: 0.123456 → 0.1235.
double roundCoordinate(double value)
{
    return std::round(value * 10'000.0) / 10'000.0;
}

} // namespace

QString padTemplateDescription(PadTemplate padTemplate)
{
    return QString::fromLatin1(pickerOf(padTemplate).description);
}

QString padTemplateIcon(PadTemplate padTemplate)
{
    return QString::fromLatin1(pickerOf(padTemplate).icon);
}

PadTemplate padTemplateFromString(const QString& text)
{
    // Lower-casing first lets "ATIS" find the stored value "atis".
    return enumFromStored<PadTemplate>(text.toLower()).value_or(PadTemplate::blank);
}

ScratchpadPad ScratchpadPad::copyWith(const QString& newContent) const
{
    // updatedAt is carried over too, so a new edit time is for the caller to set.
    ScratchpadPad copy = *this;
    copy.content = newContent;
    return copy;
}

quint32 InkStroke::paletteArgb(int colour)
{
    // The remainder of a negative odd number is -1 in C++, so the test is against 0: both 3 and -3
    // give the second colour.
    return colour % 2 == 0 ? 0xFFFFFFFFu : 0xFFD946EFu;
}

std::vector<InkStroke> decodeStrokes(const QString& content)
{
    const auto object = contentObject(content);
    if (!object) {
        return {};
    }
    const QJsonValue strokes = object->value(QLatin1StringView("strokes"));
    if (!strokes.isArray()) {
        return {};
    }
    std::vector<InkStroke> result;
    // The try block surrounds the whole loop, so strokes already read are discarded as well when a
    // later one is malformed. Entries that are not objects are merely skipped.
    try {
        for (const QJsonValue stroke : strokes.toArray()) {
            if (stroke.isObject()) {
                result.push_back(readStroke(stroke.toObject()));
            }
        }
    } catch (const MalformedInk&) {
        return {};
    }
    return result;
}

std::vector<PadFill> decodePadFills(const QString& content)
{
    const auto object = contentObject(content);
    if (!object) {
        return {};
    }
    const QJsonValue fills = object->value(QLatin1StringView("fills"));
    if (!fills.isArray()) {
        return {};
    }
    std::vector<PadFill> result;
    for (const QJsonValue fill : fills.toArray()) {
        // toObject gives an empty object for any other kind of value, so the two lookups can run
        // before the kind is tested below.
        const QJsonObject fillObject = fill.toObject();
        const QJsonValue row = fillObject.value(QLatin1StringView("r"));
        const QJsonValue text = fillObject.value(QLatin1StringView("t"));
        // A bad fill is dropped on its own and the rest survive, unlike a malformed stroke.
        if (fill.isObject() && row.isString() && text.isString()) {
            result.push_back({row.toString(), text.toString()});
        }
    }
    return result;
}

std::optional<QString> decodePadPlanFid(const QString& content)
{
    const auto object = contentObject(content);
    if (!object) {
        return std::nullopt;
    }
    const QJsonValue plan = object->value(QLatin1StringView("plan"));
    // An empty tag counts as no tag, which agrees with encodeStrokes leaving an empty one out.
    if (!plan.isString() || plan.toString().isEmpty()) {
        return std::nullopt;
    }
    return plan.toString();
}

QString encodeStrokes(const std::vector<InkStroke>& strokes, const std::vector<PadFill>& fills,
                      const std::optional<QString>& planFid)
{
    JsonTextWriter writer;
    // The "v" entry is written as 1 and none of the decoders here reads it.
    writer.beginObject().key(u"v").value(1).key(u"strokes").beginArray();
    for (const InkStroke& stroke : strokes) {
        // JSON has no form for infinity or not-a-number, so such a width is written as 2.5, the
        // same width readStroke gives when "w" is missing.
        writer.beginObject()
            .key(u"w").value(std::isfinite(stroke.width) ? stroke.width : InkStroke::thinWidth)
            .key(u"c").value(stroke.colour)
            .key(u"p").beginArray();
        for (const InkPoint& point : stroke.points) {
            // A point off every canvas cannot be drawn, and JSON cannot carry it.
            if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
                continue;
            }
            // Coordinates are fractions of the canvas, so a step of 0.0001 is 0.2 pixels on a
            // canvas 2000 wide. Decoded points therefore equal the rounded values, not necessarily
            // the originals.
            writer.beginArray().value(roundCoordinate(point.x)).value(roundCoordinate(point.y)).endArray();
        }
        writer.endArray().endObject();
    }
    writer.endArray();
    // Empty fills write no key at all; decodePadFills reads a missing key as an empty list, so the
    // result is the same after a round trip.
    if (!fills.empty()) {
        writer.key(u"fills").beginArray();
        for (const PadFill& fill : fills) {
            writer.beginObject().key(u"r").value(fill.r).key(u"t").value(fill.t).endObject();
        }
        writer.endArray();
    }
    if (planFid && !planFid->isEmpty()) {
        writer.key(u"plan").value(*planFid);
    }
    writer.endObject();
    return writer.text();
}

} // namespace qm
