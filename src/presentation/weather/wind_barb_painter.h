#pragma once

#include <QColor>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

namespace qm {

// A wind barb: a staff pointing into the wind with 50-kt pennants, 10-kt barbs and a 5-kt half
// barb placed from 0.85 of the staff toward the centre; a circle for calm or no direction.
class WindBarbPainter {
public:
    // Where the feathers go, as fractions of the staff from the centre.
    struct Feathers {
        bool calm = false;
        std::vector<double> pennants;
        std::vector<double> barbs;
        std::optional<double> halfBarb;
    };
    static Feathers feathers(std::optional<int> directionDegrees, int speedKt);

    WindBarbPainter(std::optional<int> directionDegrees, int speedKt, QColor color)
        : m_direction(directionDegrees), m_speed(speedKt), m_color(color)
    {
    }

    void paint(QPainter& painter, const QRectF& box) const;
    // True when the picture would differ from the other painter's.
    bool shouldRepaint(const WindBarbPainter& other) const
    {
        return m_direction != other.m_direction || m_speed != other.m_speed || m_color != other.m_color;
    }

private:
    std::optional<int> m_direction;
    int m_speed;
    QColor m_color;
};

} // namespace qm
