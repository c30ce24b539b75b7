#pragma once

#include "domain/weather/convective_outlook.h"
#include "domain/weather/convective_risk_area.h"

#include <QWidget>

namespace qm {

// One tapped area of a convective outlook: its risk in its colour with the advice for that risk,
// the outlook's day and validity, and a hint that other areas can be tapped.
class ConvectiveRiskAreaSheet : public QWidget {
    Q_OBJECT
public:
    ConvectiveRiskAreaSheet(ConvectiveRiskArea area, ConvectiveOutlook outlook, QWidget* parent = nullptr);

    static QString title(ConvectiveRisk risk);
    // "Valid: Jun 3 12:00Z - Jun 4 12:00Z", in UTC.
    static QString validityText(const ConvectiveOutlook& outlook);

    const ConvectiveRiskArea& area() const { return m_area; }

private:
    ConvectiveRiskArea m_area;
    ConvectiveOutlook m_outlook;
};

} // namespace qm
