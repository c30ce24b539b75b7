#include "presentation/approach/approach_colors.h"

#include <array>

namespace qm {

QColor ApproachColors::roleColor(WaypointRole role)
{
    switch (role) {
    case WaypointRole::iaf: return QColor::fromRgba(iaf);
    case WaypointRole::ifFix: return QColor::fromRgba(ifFix);
    case WaypointRole::faf: return QColor::fromRgba(faf);
    case WaypointRole::map: return QColor::fromRgba(map);
    case WaypointRole::stepDown: return QColor::fromRgba(stepDown);
    case WaypointRole::normal: break;
    }
    return QColor::fromRgba(normal);
}

QString ApproachColors::shortLabel(WaypointRole role)
{
    return code(role);
}

QColor ApproachColors::gradientAt(double t)
{
    struct Stop {
        double at;
        QRgb colour;
    };
    static constexpr std::array<Stop, 4> stops = {{{0.0, 0xFF4ADE80}, {0.3, 0xFF22D3EE}, {0.6, 0xFF60A5FA}, {1.0, 0xFFFBBF24}}};
    for (size_t i = 1; i < stops.size(); ++i) {
        if (stops[i].at >= t) {
            const Stop& lower = stops[i - 1];
            const Stop& upper = stops[i];
            const double f = (t - lower.at) / (upper.at - lower.at);
            const auto channel = [f](int a, int b) { return int(a + (b - a) * f); };
            const QColor a = QColor::fromRgba(lower.colour);
            const QColor b = QColor::fromRgba(upper.colour);
            return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                          channel(a.alpha(), b.alpha()));
        }
    }
    return QColor::fromRgba(stops.back().colour);
}

double ApproachColors::segmentT(int index, int pointCount)
{
    if (pointCount - 1 >= 2) {
        return double(index) / double(pointCount - 2);
    }
    return 0.5;
}

} // namespace qm
