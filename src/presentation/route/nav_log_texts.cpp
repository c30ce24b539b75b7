#include "presentation/route/nav_log_texts.h"

#include "domain/common/geodesy.h"
#include "domain/flight_plan/nav_log.h"
#include "presentation/route/route_panel_kit.h"

#include <cmath>

namespace qm {
namespace {

constexpr QRgb kNavLogTextGrey = 0xFF94A3B8;

QString navLogZuluHour(const QDateTime& time)
{
    return QStringLiteral("%1Z").arg(time.toUTC().time().hour(), 2, 10, QLatin1Char('0'));
}

} // namespace

QString NavLogTexts::formatZulu(const std::optional<QDateTime>& time)
{
    return NavLogLeg::formatZulu(time);
}

QString NavLogTexts::departureTimeLabel(const std::optional<QDateTime>& departure, const QDateTime& now)
{
    if (!departure || !departure->isValid()) {
        return QStringLiteral("Now");
    }
    const QDateTime utc = departure->toUTC();
    if (utc.date() == now.toUTC().date()) {
        return formatZulu(utc);
    }
    return utc.toString(QStringLiteral("MM-dd ")) + formatZulu(utc);
}

bool NavLogTexts::isOutsideForUseWindow(const WindsAloftForecast& forecast, const QDateTime& time)
{
    if (!forecast.validFrom || !forecast.validTo) {
        return false;
    }
    const QDateTime utc = time.toUTC();
    return utc < forecast.validFrom->toUTC() || utc >= forecast.validTo->toUTC();
}

QString NavLogTexts::windsValidLabel(const WindsAloftForecast& forecast, const QDateTime& moment)
{
    if (!forecast.validFrom || !forecast.validTo) {
        return forecast.validTimeDescription();
    }
    if (isOutsideForUseWindow(forecast, moment)) {
        return moment.toUTC() < forecast.validTo->toUTC() ? QStringLiteral("starts ") + navLogZuluHour(*forecast.validFrom)
                                                          : QStringLiteral("expired ") + navLogZuluHour(*forecast.validTo);
    }
    return QStringLiteral("%1-").arg(forecast.validFrom->toUTC().time().hour(), 2, 10, QLatin1Char('0')) + navLogZuluHour(*forecast.validTo);
}

std::optional<double> NavLogTexts::windsDistanceNm(const EditingFlightPlan& plan, const std::optional<WindsAloftForecast>& forecast)
{
    if (!forecast || plan.waypoints.empty()) {
        return std::nullopt;
    }
    try {
        return Geodesy::distanceNm(plan.waypoints[plan.waypoints.size() / 2].location, forecast->location);
    } catch (const std::exception&) {
        // The ellipsoid's iteration did not settle (nearly antipodal points): no distance to tell.
        return std::nullopt;
    }
}

QString NavLogTexts::windsSourceText(const std::optional<WindsAloftForecast>& forecast, const QDateTime& moment)
{
    if (!forecast) {
        return QStringLiteral("no winds");
    }
    return forecast->stationId + QStringLiteral(" winds · ") + windsValidLabel(*forecast, moment);
}

QString NavLogTexts::windsSourceExplanation(const EditingFlightPlan& plan, const std::optional<WindsAloftForecast>& forecast,
                                           const QDateTime& moment)
{
    if (!forecast) {
        return QStringLiteral("No winds aloft forecast available — headings, groundspeeds, and fuel are computed with zero wind.");
    }
    const QString valid = windsValidLabel(*forecast, moment);
    if (isOutsideForUseWindow(*forecast, moment)) {
        return QStringLiteral("The departure time falls outside every ") + forecast->stationId +
            QStringLiteral(" winds aloft FOR USE window — headings, groundspeeds, and fuel fall back to the nearest window (") + valid +
            QStringLiteral(").");
    }
    QString text = QStringLiteral("Headings, groundspeeds, and fuel use the ") + forecast->stationId +
        QStringLiteral(" winds aloft forecast (valid ") + valid + QStringLiteral(")");
    if (const std::optional<double> distance = windsDistanceNm(plan, forecast)) {
        text += QStringLiteral(", ") + QString::number(std::llround(*distance)) + QStringLiteral(" nm from the route midpoint");
    }
    return text + QStringLiteral(".");
}

QColor NavLogTexts::windsSourceColor(const std::optional<WindsAloftForecast>& forecast, const QDateTime& moment)
{
    if (!forecast) {
        return QColor::fromRgba(kNavLogTextGrey);
    }
    return QColor::fromRgba(isOutsideForUseWindow(*forecast, moment) ? RoutePanelKit::amber : RoutePanelKit::cyan);
}

QString NavLogTexts::pdfWindsLabel(const std::optional<WindsAloftForecast>& forecast, const QDateTime& moment)
{
    if (!forecast) {
        return QStringLiteral("no winds");
    }
    return forecast->stationId + QStringLiteral(" winds - ") + windsValidLabel(*forecast, moment);
}

} // namespace qm
