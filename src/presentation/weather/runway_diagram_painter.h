#pragma once

#include "domain/aviation/runway.h"

#include <QColor>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace qm {

// The runway picture of the arrival diagram: north arrow, runways at their true headings with
// the recommended end marked green, the traffic pattern of that end with the suggested entry
// (planPatternEntry), and the wind arrow.
class RunwayDiagramPainter {
public:
    struct Inputs {
        std::vector<Runway> runways;
        std::optional<QString> recommendedEnd;
        std::optional<int> recommendedHeading;
        bool rightTraffic = false;
        std::optional<double> windDirection;
        std::optional<double> windSpeed;
        std::optional<double> approachBearing;
        bool operator==(const Inputs&) const = default;
    };

    explicit RunwayDiagramPainter(Inputs inputs) : m_in(std::move(inputs)) {}

    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const RunwayDiagramPainter& other) const { return !(m_in == other.m_in); }

    // The digits of an end identifier times 10 when 1 to 36 ("4L" → 40), else none ("40").
    static std::optional<int> headingFromEndId(const QString& endId);
    // The base end's true heading, or from its identifier, or 0.
    static double runwayHeading(const Runway& runway);

private:
    void drawNorthArrow(QPainter& painter) const;
    void drawRunway(QPainter& painter, QSizeF size, const Runway& runway) const;
    void drawTrafficPattern(QPainter& painter, QSizeF size) const;
    void drawWindArrow(QPainter& painter, QSizeF size) const;

    Inputs m_in;
};

} // namespace qm
