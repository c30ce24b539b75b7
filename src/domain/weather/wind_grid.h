#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace qm {

// The wind at one position: eastward (u) and northward (v) components in metres per second.
struct WindSample {
    double u = 0.0;
    double v = 0.0;

    double speedKnots() const;
    // Where the wind blows from, degrees clockwise from true north, in [0, 360).
    double directionDegrees() const;
    bool operator==(const WindSample&) const = default;
};

// The body broke the wind grid's format (missing records, lengths that disagree, a grid whose
// geometry cannot be sampled).
class WindGridFormatException : public std::runtime_error {
public:
    explicit WindGridFormatException(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A value of the wrong JSON type where a number or text was wanted; not a format error.
class WindGridTypeError : public std::invalid_argument {
public:
    explicit WindGridTypeError(const QString& message) : std::invalid_argument(message.toStdString()) {}
};

// One wind grid for a level and forecast hour: nx x ny cells, row 0 the northern edge (la1),
// column 0 the western edge (lo1), row-major. Absent values are NaN. Immutable once read.
class WindGrid {
public:
    int nx = 0;
    int ny = 0;
    double lo1 = 0.0;
    double la1 = 0.0;
    double lo2 = 0.0;
    double la2 = 0.0;
    double dx = 0.0;
    double dy = 0.0;
    std::vector<double> u;
    std::vector<double> v;
    QString level;
    QDateTime refTime;
    qint64 forecastTime = 0;
    QDateTime validTime;

    // Reads the response body. Throws WindGridFormatException for a body that breaks the format
    // or a grid that could not be sampled (no cells, a cell size that is not positive, edges the
    // wrong way round), WindGridTypeError for a value of the wrong type.
    static WindGrid fromJson(const QJsonObject& body);

    // The bilinear wind at a position; none outside the grid or next to an absent value.
    std::optional<WindSample> sampleAt(double latitude, double longitude) const;

    bool operator==(const WindGrid& other) const;
};

} // namespace qm
