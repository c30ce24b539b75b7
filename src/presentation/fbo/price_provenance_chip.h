#pragma once

#include "domain/fbo/fuel_price.h"

#include <QDateTime>
#include <QWidget>

class QLabel;

namespace qm {

// Where a price comes from, in one compact row: "Pending" (amber, no age) for this device's
// report not yet accepted; "Pilot" (blue) and the age for an accepted report; only the age for a
// directory price. The age ("today", "3d ago", "1w ago", "60+ days ago") is of the observation.
class PriceProvenanceChip : public QWidget {
    Q_OBJECT
public:
    PriceProvenanceChip(const FuelPrice& price, const QDateTime& now, QWidget* parent = nullptr);

    // Whether a price gets a provenance line at all: not from the directory, or dated.
    static bool shows(const FuelPrice& price);

    // The chip's text ("Pending", "Pilot") or empty; the age text or empty.
    QString chipText() const { return m_chipText; }
    QString ageText() const { return m_ageText; }

private:
    QString m_chipText;
    QString m_ageText;
};

} // namespace qm
