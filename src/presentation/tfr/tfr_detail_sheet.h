#pragma once

#include "domain/navigation/units.h"
#include "domain/weather/tfr.h"

#include <QDateTime>
#include <QWidget>

namespace qm {

class AdaptiveSheet;

// One TFR as the map shows it when the pilot taps it: status, type and location, the type note,
// NOTAM number, altitudes and radius (in the pilot's distance unit), the effective period, the
// description and the warning to check the official NOTAMs. A read-only view; the host closes it.
// (The route briefing has its own variant: briefing::TfrDetailSheet.)
class TfrDetailSheet : public QWidget {
    Q_OBJECT
public:
    TfrDetailSheet(Tfr tfr, QDateTime now, DistanceUnits units, QWidget* parent = nullptr);

    // A dialog of at most 500 by 600 on the desktop, a bottom sheet elsewhere.
    static AdaptiveSheet* open(QWidget* context, const Tfr& tfr, const QDateTime& now, DistanceUnits units);

    // "12.0 NM", "13.8 MI", "22.2 KM" for 12 nm.
    static QString radiusText(double radiusNm, DistanceUnits units);

private:
    Tfr m_tfr;
};

} // namespace qm
