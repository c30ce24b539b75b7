#include "gallery/gallery_weather_fixtures.h"

#include "core/utils/clock.h"
#include "data/adsb/metar_parser.h"

#include <QRegularExpression>

#include <stdexcept>

namespace qm::gallery {
namespace {

double metarDegrees(const QString& group) { return group.startsWith(QLatin1Char('M')) ? -group.mid(1).toDouble() : group.toDouble(); }

} // namespace

Metar galleryMetarFromRaw(const QString& raw, LatLng at, qint64 nowMs)
{
    const ManualClock clock(nowMs);
    std::optional<Metar> parsed = MetarParser::parse(raw, clock);
    if (!parsed) {
        throw std::invalid_argument("gallery METAR not readable: " + raw.toStdString());
    }
    Metar metar = std::move(*parsed);
    metar.location = at;
    // Before the remarks only: "RMK ... 09/07" is no temperature group.
    const QString body = raw.section(QStringLiteral(" RMK"), 0, 0);
    static const QRegularExpression temperature(QStringLiteral("(?:^|\\s)(M?\\d{2})/(M?\\d{2})?(?=\\s|$)"));
    if (const auto match = temperature.match(body); match.hasMatch()) {
        metar.tempC = metarDegrees(match.captured(1));
        if (!match.captured(2).isEmpty()) {
            metar.dewpointC = metarDegrees(match.captured(2));
        }
    }
    return metar;
}

} // namespace qm::gallery
