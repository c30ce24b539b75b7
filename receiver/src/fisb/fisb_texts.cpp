#include "fisb/fisb_texts.h"

#include "scenario/grid_products.h"

#include <cmath>

namespace qm::receiver {
namespace {

QString dayTime(const QDateTime& utc)
{
    return utc.toUTC().toString(QStringLiteral("ddhhmm")) + QLatin1Char('Z');
}

} // namespace

QString FisbTexts::windsColumn(double directionDegrees, double speedKt, int levelFt, double tempC)
{
    int direction = int(std::lround(directionDegrees / 10.0)) % 36;
    if (direction == 0)
        direction = 36;
    int speed = int(std::lround(speedKt));
    QString column;
    if (speed < 5) {
        column = QStringLiteral("9900");
    } else {
        if (speed >= 100) {
            direction += 50;
            speed = std::min(speed - 100, 99);
        }
        column = QStringLiteral("%1%2").arg(direction, 2, 10, QLatin1Char('0')).arg(speed, 2, 10, QLatin1Char('0'));
    }
    if (levelFt <= 3000)
        return column;
    const int t = int(std::lround(tempC));
    if (levelFt > 24000)
        return column + QStringLiteral("%1").arg(std::abs(t), 2, 10, QLatin1Char('0'));
    return column + (t < 0 ? QLatin1Char('-') : QLatin1Char('+')) + QStringLiteral("%1").arg(std::abs(t), 2, 10, QLatin1Char('0'));
}

QString FisbTexts::windsAloft(const services::WeatherModel& model, const services::ScenarioStation& station, const QDateTime& issued)
{
    const QString id = station.id.size() == 4 && station.id.startsWith(QLatin1Char('K')) ? station.id.mid(1) : station.id;
    const std::vector<int>& levels = services::GridProducts::windsAloftLevels();
    QStringList header{QStringLiteral("WINDS"), id, dayTime(issued), QStringLiteral("FT")};
    QStringList columns;
    const int hour = model.hourAt(issued);
    for (const int level : levels) {
        header << QString::number(level);
        if (level < station.elevationFt + 1500) {
            columns << QStringLiteral("    ");
            continue;
        }
        const services::AloftWeather w = model.aloft(hour, station.latitude, station.longitude, level);
        columns << windsColumn(w.directionDegrees(), w.speedKt(), level, w.tempC);
    }
    return header.join(QLatin1Char(' ')) + QLatin1Char('\n') + columns.join(QLatin1Char(' '));
}

QString FisbTexts::tfr(const QString& number, const QDateTime& issued, const QString& text)
{
    return QStringLiteral("NOTAM-TFR %1 %2 %3").arg(number, dayTime(issued), text);
}

} // namespace qm::receiver
