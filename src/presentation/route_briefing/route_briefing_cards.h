#pragma once

#include "domain/flight_plan/editing_flight_plan.h"
#include "presentation/route_briefing/route_briefing_state.h"

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <set>

namespace qm {

// The cards of the route briefing page and the rules behind what they show.
class RouteBriefingCards {
public:
    static constexpr QRgb red = 0xFFF87171;
    static constexpr QRgb amber = 0xFFFBBF24;
    static constexpr QRgb grey = 0xFF94A3B8;
    static constexpr QRgb blue = 0xFF60A5FA;
    static constexpr QRgb green = 0xFF4ADE80;

    // The frame every list card uses: icon, bold title, optional trailing badge, content.
    static QWidget* card(const QString& title, const QString& icon, QRgb accent, QWidget* content, QWidget* trailing = nullptr,
                         const QString& objectName = {});
    static QWidget* loadingView();
    static QLabel* sectionEmpty(const QString& text);
    // The section's failure text with a Retry button that refreshes the briefing screen it is on.
    static QWidget* sectionError(const std::optional<QString>& message);
    static QLabel* countBadge(int count, bool isWarning = false);

    // The section content rule: loading view, error, empty text or the content (made only then).
    template <typename T, typename Make>
    static QWidget* content(const BriefingSection<T>& section, bool empty, const QString& emptyText, Make make)
    {
        if (section.status == SectionStatus::loading) {
            return loadingView();
        }
        if (section.status == SectionStatus::error) {
            return sectionError(section.errorMessage);
        }
        if (empty) {
            return sectionEmpty(emptyText);
        }
        return make();
    }

    // Winds aloft.
    enum class SegmentType { departure, enroute, destination };
    struct WindSegment {
        QString label;
        QString station;
        WindsAloftForecast forecast;
        std::set<SegmentType> types;
    };
    static std::vector<WindSegment> deduplicateSegments(const BriefingWinds& winds);
    static QString mergedLabel(const std::set<SegmentType>& types, const QString& earlier, const QString& later);
    static constexpr std::array<int, 6> kWindAltitudes = {3000, 6000, 9000, 12000, 18000, 24000};
    // The table altitude highlighted for a cruise altitude (within 1500 ft), or none.
    static std::optional<int> highlightedAltitude(std::optional<int> cruiseAltitude);
    static QWidget* windsCard(const RouteBriefingState& state, const EditingFlightPlan& plan);

    // Arrival.
    static std::optional<double> approachBearing(const EditingFlightPlan& plan);
    static QWidget* arrivalCard(const RouteBriefingState& state, const EditingFlightPlan& plan);

    // Hazard cards.
    static QString pirepAge(const QDateTime& receiptTime, const QDateTime& now);
    static std::optional<QString> pirepFlightLevel(std::optional<int> altitudeFt);
    static QWidget* pirepsCard(const RouteBriefingState& state, const QDateTime& now);
    static QWidget* sigmetsCard(const RouteBriefingState& state, const QDateTime& now, QWidget* context);
    static QWidget* tfrsCard(const RouteBriefingState& state, const QDateTime& now, const QString& briefingHost, QWidget* context);
    static QWidget* notamsCard(const RouteBriefingState& state);
    static QWidget* convectiveCard(const RouteBriefingState& state);
};

} // namespace qm
