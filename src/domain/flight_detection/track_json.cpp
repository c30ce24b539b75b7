/*
 * Writes a recorded track as compact JSON text, building the brackets and commas by hand. encode
 * walks the points in order and passes each number to formatNumber, which keeps it in
 * floating-point form. Neither method holds state, so the same points give the same text.
 */
#include "domain/flight_detection/track_json.h"

#include <QLocale>

#include <cmath>

namespace qm {

QString TrackJson::formatNumber(double value)
{
    // JSON has no form for NaN or infinity; one of them would spoil the whole array.
    if (!std::isfinite(value)) {
        return QStringLiteral("0.0");
    }
    // Zero is kept out of the exponent form although it lies below the limit, so it ends as "0.0".
    if (value != 0.0 && std::fabs(value) < 1e-6) {
        // "1e-07" becomes "1e-7".
        QString text = QString::number(value, 'e', QLocale::FloatingPointShortest);
        const qsizetype e = text.indexOf(QLatin1Char('e'));
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(QLatin1Char('-'));
        exponent.remove(0, (negative || exponent.startsWith(QLatin1Char('+'))) ? 1 : 0);
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0'))) {
            exponent.remove(0, 1);
        }
        return mantissa + QStringLiteral("e") + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // The shortest fixed form of a whole value has no point, so 5500 arrives as "5500" and leaves
    // as "5500.0".
    if (!text.contains(QLatin1Char('.'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

QString TrackJson::encode(const std::vector<RecordedPoint>& points)
{
    QString text;
    text.reserve(static_cast<qsizetype>(points.size()) * 48 + 2);
    text += QLatin1Char('[');
    bool firstPoint = true;
    for (const RecordedPoint& point : points) {
        if (!firstPoint) {
            text += QLatin1Char(',');
        }
        firstPoint = false;
        text += QLatin1Char('[');
        for (std::size_t i = 0; i < point.size(); ++i) {
            if (i > 0) {
                text += QLatin1Char(',');
            }
            text += formatNumber(point[i]);
        }
        text += QLatin1Char(']');
    }
    text += QLatin1Char(']');
    return text;
}

} // namespace qm
