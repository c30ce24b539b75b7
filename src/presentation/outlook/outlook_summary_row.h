#pragma once

#include "domain/weather/convective_outlook.h"

#include <QWidget>

namespace qm {

// One day's convective outlook in one line: its highest risk as a coloured badge, "Day n" and,
// when the validity has a length, "Valid HH:mmZ - HH:mmZ" (UTC). For the route briefing's
// convective section, above its advice text.
class OutlookSummaryRow : public QWidget {
public:
    explicit OutlookSummaryRow(const ConvectiveOutlook& outlook, QWidget* parent = nullptr);

    // "Valid 12:00Z - 12:00Z", or nothing when validTo is not after validFrom.
    static QString validityText(const ConvectiveOutlook& outlook);
};

} // namespace qm
