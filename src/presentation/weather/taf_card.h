#pragma once

#include "core/utils/clock.h"
#include "domain/weather/resolved_taf_period.h"
#include "domain/weather/taf.h"
#include "presentation/weather/weather_display_units.h"

#include <QColor>
#include <QFrame>

#include <vector>

class QVBoxLayout;

namespace qm {

// One TAF resolved into periods: a header (station, "TAF", validity), a timeline of the validity
// window coloured by flight category with thin strips for TEMPO and PROB groups and a white
// marker at now, hour labels, and either the conditions in force now (collapsed) or every
// period (expanded). A click toggles between the two; the expanded state survives new inputs.
// Hours are Zulu or local as the pilot chose. Parts tests reach carry fixed keys as object
// names: "taf-now-summary", "taf-now-chip", "taf-now-marker", "taf-period-row-<i>",
// "taf-timeline-base-<start>" and "taf-timeline-overlay-<start>" (start as ISO text with
// milliseconds and Z).
class TafCard : public QFrame {
    Q_OBJECT
public:
    TafCard(Taf taf, WeatherDisplayUnits units, const Clock& clock, bool showRawText, bool startExpanded,
            QWidget* parent = nullptr);

    // Replaces the inputs and rebuilds; the expanded state stays.
    void setInputs(Taf taf, WeatherDisplayUnits units, bool showRawText);
    bool isExpanded() const { return m_expanded; }

    // "06Z" or "6pm"/"12am".
    static QString formatHour(const QDateTime& time, TimeDisplay display);
    // Whole days from the validity start's date to the time's date in the display zone.
    static int dayOffset(const Taf& taf, const QDateTime& time, TimeDisplay display);
    static QString validityText(const Taf& taf, TimeDisplay display);
    // The left edges of the start labels drawn on a timeline of the width, given each base
    // period's start position: 34 apart at least, none beyond width - 62 and none after it.
    static std::vector<double> startLabelPositions(const std::vector<double>& starts, double width);
    static QColor categoryColor(const std::optional<FlightCategory>& category);
    // "Calm", "VRB@5G15", "270@12G20".
    static QString windText(const ResolvedTafPeriod& period);
    // "10+ SM", whole miles " SM", "<1 SM".
    static QString visibilityText(double miles);
    // Beginning "+" or containing TS, FZ, GR, SQ or FC.
    static bool isSevereWx(const QString& weather);
    // "PROB30", the change indicator, or "TEMPO".
    static QString overlayChipText(const ResolvedTafPeriod& period);
    // The sky text: none without layers; "SCT050" without a ceiling; "BKN 2500 ft" with one.
    static QString skyText(const ResolvedTafPeriod& period, AltitudeUnits units);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuild();
    QWidget* buildTimeline(const std::vector<ResolvedTafPeriod>& periods, const QDateTime& now);
    QWidget* buildNowSummary(const std::vector<ResolvedTafPeriod>& periods, const QDateTime& now);
    QWidget* buildPeriodList(const std::vector<ResolvedTafPeriod>& periods, const QDateTime& now);
    QWidget* buildDetails(const ResolvedTafPeriod& period, const ResolvedTafPeriod* overlay);

    Taf m_taf;
    WeatherDisplayUnits m_units;
    const Clock& m_clock;
    bool m_showRaw;
    bool m_expanded;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
};

} // namespace qm
