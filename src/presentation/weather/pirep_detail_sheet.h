#pragma once

#include "domain/weather/pirep.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>

namespace qm {

class AdaptiveSheet;

// The full pilot report: header in the report's accent colour with type, time and age; altitude
// and aircraft; turbulence and icing sections; visibility, sky and weather; the raw report.
// A read-only view of the record and the time it was built at; its close button asks the host to
// close it (closeRequested).
class PirepDetailSheet : public QWidget {
    Q_OBJECT
public:
    PirepDetailSheet(Pirep pirep, QDateTime now, QWidget* parent = nullptr);

    // Opens the sheet over the context's page (dialog on the desktop, bottom sheet elsewhere);
    // the close button dismisses it.
    static AdaptiveSheet* open(QWidget* context, const Pirep& pirep, const QDateTime& now);

    // 800, 1k, 3.5k, 12.3k.
    static QString altitudeText(int feet);
    // Whole minutes from the report time to now, truncated: "59 min ago", "1 hr ago", "-3 min ago".
    static QString ageText(const Pirep& pirep, const QDateTime& now);
    // Grey up to 60 minutes, amber after.
    static QColor ageColor(const Pirep& pirep, const QDateTime& now);
    // "1432Z (25 min ago)".
    static QString timeLine(const Pirep& pirep, const QDateTime& now);
    // "5k-8k ft", "5k ft+", "SFC-8k ft"; empty with neither.
    static QString bandText(std::optional<int> baseFt, std::optional<int> topFt);
    // "BKN 2500 ft", "--- 800 ft", "OVC".
    static QString skyText(const Pirep& pirep);
    // The shortest decimal form with a fraction, then " SM": "5.0 SM", "0.25 SM".
    static QString visibilityText(double miles);

Q_SIGNALS:
    void closeRequested();

private:
    Pirep m_pirep;
};

} // namespace qm
