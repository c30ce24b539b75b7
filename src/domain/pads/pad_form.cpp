/*
 * Holds the fixed row layouts printed on template pads and lays one out as rectangles on a canvas.
 * The layouts are built once into a table indexed by the template's enum value, and padFormZones
 * hands out references into it. padFormRowRects makes two passes over the zones: the first counts
 * rows and titles to find the row height, the second stacks header bands and rows from the top
 * down.
 */
#include "domain/pads/pad_form.h"

namespace qm {
namespace {

std::vector<PadFormRow> craftFormRows()
{
    return {{QStringLiteral("C"), QStringLiteral("Cleared to"), std::nullopt},
            {QStringLiteral("R"), QStringLiteral("Route"), std::nullopt},
            {QStringLiteral("A"), QStringLiteral("Altitude"), std::nullopt},
            {QStringLiteral("F"), QStringLiteral("Frequency"), std::nullopt},
            {QStringLiteral("T"), QStringLiteral("Transponder"), std::nullopt}};
}

PadFormRow plainFormRow(const char* label) { return {QString(), QString::fromUtf8(label), std::nullopt}; }

std::vector<PadFormRow> yourCallRows(const char* request)
{
    // Adds the double quotes around the prompt, so the texts passed in carry none of their own.
    const auto hinted = [](const char* label, const char* hint) {
        return PadFormRow{QString(), QString::fromUtf8(label), QStringLiteral("\"") + QString::fromUtf8(hint) + QStringLiteral("\"")};
    };
    return {hinted("Facility", "____ Approach / Center"), hinted("Callsign / Type", "N____, [type], ..."),
            hinted("Position / Altitude", "__ miles __ of ____, at ____"), hinted("Request", request)};
}

std::vector<std::vector<PadFormZone>> buildPadForms()
{
    // One slot for each of the seven PadTemplate values. Blank and text get no assignment below,
    // and that is what leaves their forms empty. A further enum value needs a larger count here,
    // because the indexing below does not check its range.
    std::vector<std::vector<PadFormZone>> forms(7);
    forms[static_cast<int>(PadTemplate::craft)] = {{std::nullopt, craftFormRows()}};
    forms[static_cast<int>(PadTemplate::atis)] = {
        {std::nullopt,
         {plainFormRow("Information / Time"), plainFormRow("Wind"), plainFormRow("Visibility"), plainFormRow("Sky / Ceiling"),
          plainFormRow("Temp / Dewpoint"), plainFormRow("Altimeter"), plainFormRow("Runway / Approach"), plainFormRow("Remarks")}}};
    forms[static_cast<int>(PadTemplate::flightFollowing)] = {
        {QStringLiteral("YOUR CALL"), yourCallRows("VFR flight following to ____ at ____")},
        {QStringLiteral("ATC REPLY"), {plainFormRow("Squawk"), plainFormRow("Frequency"), plainFormRow("Altimeter")}}};
    forms[static_cast<int>(PadTemplate::popupIfr)] = {{QStringLiteral("YOUR CALL"), yourCallRows("Request pop-up IFR to ____")},
                                                      {QStringLiteral("CLEARANCE (CRAFT)"), craftFormRows()}};
    forms[static_cast<int>(PadTemplate::hold)] = {
        {std::nullopt,
         {plainFormRow("Hold at (fix)"), plainFormRow("Direction"), plainFormRow("Radial / Course"), plainFormRow("Leg length"),
          plainFormRow("Turns  L / R"), plainFormRow("EFC"), plainFormRow("Altitude")}}};
    return forms;
}

} // namespace

const std::vector<PadFormZone>& padFormZones(PadTemplate padTemplate)
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The language makes this initialisation run once even when threads race to it.
    static const std::vector<std::vector<PadFormZone>> forms = buildPadForms();
    return forms.at(static_cast<std::size_t>(padTemplate));
}

std::vector<PadFormRowRect> padFormRowRects(PadTemplate padTemplate, QSizeF canvas)
{
    const std::vector<PadFormZone>& zones = padFormZones(padTemplate);
    std::vector<PadFormRowRect> out;
    int rowCount = 0;
    int titled = 0;
    for (const PadFormZone& zone : zones) {
        rowCount += static_cast<int>(zone.rows.size());
        titled += zone.title ? 1 : 0;
    }
    // Blank and text pads leave here, before the division by the row count.
    if (rowCount == 0) {
        return out;
    }
    // Every row gets the same height, whichever zone it is in. Pop-up IFR has 4 + 5 rows and two
    // titled zones, so a canvas 502 high gives (502 - 2 * 26) / 9 = 50 per row.
    const double rowHeight = (canvas.height() - kPadZoneHeaderHeight * titled) / rowCount;
    double y = 0.0;
    for (const PadFormZone& zone : zones) {
        // The header band gets no rectangle of its own; it is the gap left above the zone's first
        // row. This must match the count of titles in the first pass, or the rows would not end at
        // the canvas bottom.
        if (zone.title) {
            y += kPadZoneHeaderHeight;
        }
        bool first = true;
        for (const PadFormRow& row : zone.rows) {
            out.push_back({QRectF(0.0, y, canvas.width(), rowHeight), row, first});
            first = false;
            y += rowHeight;
        }
    }
    return out;
}

} // namespace qm
