#include "presentation/route/nav_log_view.h"

namespace qm {

QString NavLogView::formatZulu(const std::optional<QDateTime>& time)
{
    if (!time || !time->isValid()) {
        return QStringLiteral("--");
    }
    const QDateTime utc = time->toUTC().addSecs(30);
    return utc.toString(QStringLiteral("HH:mm")) + QStringLiteral("Z");
}

QString NavLogView::departureTimeLabel(const std::optional<QDateTime>& departure, const QDateTime& now)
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

bool NavLogView::isOutsideForUseWindow(const WindsAloftForecast& forecast, const QDateTime& time)
{
    if (!forecast.validFrom || !forecast.validTo) {
        return false;
    }
    const QDateTime utc = time.toUTC();
    return utc < forecast.validFrom->toUTC() || utc >= forecast.validTo->toUTC();
}

} // namespace qm
