#include "presentation/approach/approach_profile_painter.h"

#include "domain/navigation/navigation_calculations.h"
#include "presentation/approach/approach_colors.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

QColor profileAlpha(QRgb rgb, double alpha)
{
    QColor colour = QColor::fromRgba(rgb);
    colour.setAlphaF(float(alpha));
    return colour;
}

QColor profileAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

QFont profileFont(double size, int weight, bool mono, double spacing = 0)
{
    QFont font;
    if (mono) {
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
    }
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(QFont::Weight(weight));
    if (spacing > 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    }
    return font;
}

} // namespace

void drawApproachDashedLine(QPainter& painter, QPointF a, QPointF b)
{
    const QPointF delta = b - a;
    const double length = std::hypot(delta.x(), delta.y());
    if (length <= 0) {
        return;
    }
    const QPointF unit = delta / length;
    double s = 0;
    while (s < length) {
        const double end = std::min(s + 6.0, length);
        painter.drawLine(a + unit * s, a + unit * end);
        s = end + 3.0;
    }
}

double ApproachProfilePainter::niceStep(int targetCount, double range)
{
    if (range <= 0) {
        return 1;
    }
    const double rough = range / targetCount;
    const double e = std::floor(std::log10(rough));
    const double m = std::pow(10.0, e);
    const double f = rough / m;
    if (f <= 1.5) {
        return m;
    }
    if (f <= 3) {
        return 2 * m;
    }
    if (f <= 7) {
        return 5 * m;
    }
    return 10 * m;
}

QString ApproachProfilePainter::formatAlt(int feet)
{
    if (feet >= 18000) {
        return QStringLiteral("FL") + QString::number(feet / 100);
    }
    QString digits = QString::number(std::abs(feet));
    if (digits.size() >= 4) {
        digits.insert(digits.size() - 3, QLatin1Char(','));
    }
    return feet < 0 ? QStringLiteral("-") + digits : digits;
}

std::optional<QString> ApproachProfilePainter::compactAltLabel(const ProfilePoint& point)
{
    if (!point.altitude1) {
        return std::nullopt;
    }
    const QString a1 = formatAlt(*point.altitude1);
    switch (point.altitudeDesc) {
    case AltitudeDescriptor::at: return a1;
    case AltitudeDescriptor::atOrAbove: return QStringLiteral("+") + a1;
    case AltitudeDescriptor::atOrBelow: return QStringLiteral("-") + a1;
    case AltitudeDescriptor::between:
        if (point.altitude2) {
            return formatAlt(*point.altitude2) + QStringLiteral("-") + a1;
        }
        return a1;
    case AltitudeDescriptor::none: break;
    }
    return std::nullopt;
}

std::vector<ProfilePoint> ApproachProfilePainter::buildPoints(const ApproachBriefing& briefing)
{
    std::vector<const BriefingLeg*> walk;
    for (const BriefingLeg& leg : briefing.approachLegs) {
        walk.push_back(&leg);
    }
    for (const BriefingLeg& leg : briefing.missedLegs) {
        walk.push_back(&leg);
    }
    std::vector<ProfilePoint> points;
    double running = 0;
    std::optional<LatLng> previous;
    for (const BriefingLeg* leg : walk) {
        if (!leg->position) {
            continue;
        }
        const double step = previous ? NavigationCalculations::calculateDistanceNm(*previous, *leg->position) : 0.0;
        previous = leg->position;
        if (!leg->altitude1) {
            if (!points.empty()) {
                running += step;
            }
            continue;
        }
        running = points.empty() ? 0.0 : running + step;
        ProfilePoint point;
        point.distanceNm = running;
        point.altitudeFt = (leg->altitudeDesc == AltitudeDescriptor::between && leg->altitude2)
                               ? (*leg->altitude1 + *leg->altitude2) / 2
                               : *leg->altitude1;
        point.fixId = leg->fixId;
        point.role = leg->role;
        point.altitudeDesc = leg->altitudeDesc;
        point.altitude1 = leg->altitude1;
        point.altitude2 = leg->altitude2;
        point.isMissed = leg->isMissed;
        points.push_back(point);
    }
    bool afterRunway = false;
    for (ProfilePoint& point : points) {
        if (afterRunway) {
            point.isMissed = true;
        } else if (point.fixId && point.fixId->toUpper().startsWith(QStringLiteral("RW"))) {
            afterRunway = true;
        }
    }
    return points;
}

void ApproachProfilePainter::paint(QPainter& painter, QSizeF size) const
{
    const double W = size.width();
    const double H = size.height();
    const double PW = W - 56;
    const double PH = H - 64;
    if (m_points.empty() || PW <= 0 || PH <= 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    double minD = m_points.front().distanceNm;
    double maxD = minD;
    double minA = m_points.front().altitudeFt;
    double maxA = minA;
    for (const ProfilePoint& p : m_points) {
        minD = std::min(minD, p.distanceNm);
        maxD = std::max(maxD, p.distanceNm);
        minA = std::min<double>(minA, p.altitudeFt);
        maxA = std::max<double>(maxA, p.altitudeFt);
    }
    if (m_elevation > 0) {
        minA = std::min<double>(minA, m_elevation);
        maxA = std::max<double>(maxA, m_elevation);
    }
    if (maxD - minD > 0) {
        const double pad = (maxD - minD) * 0.05;
        minD -= pad;
        maxD += pad;
    } else {
        minD -= 1;
        maxD += 1;
    }
    if (maxA - minA > 0) {
        const double pad = (maxA - minA) * 0.08;
        minA -= pad;
        maxA += pad;
    } else {
        minA -= 100;
        maxA += 100;
    }
    const auto xOf = [&](double d) { return (d - minD) / (maxD - minD) * PW + kLeft; };
    const auto yOf = [&](double a) { return (1 - (a - minA) / (maxA - minA)) * PH + kTop; };

    // Grid.
    const QPen gridPen(profileAlpha(0xFF334155, 0.15), 0.5);
    const QColor gridText = profileAlpha(m_labelColor, 0.6);
    painter.setFont(profileFont(9, 400, false));
    const QFontMetricsF gridMetrics(painter.font());
    const double altStep = niceStep(4, maxA - minA);
    for (double a = std::ceil(minA / altStep) * altStep; a <= maxA; a += altStep) {
        painter.setPen(gridPen);
        painter.drawLine(QPointF(kLeft, yOf(a)), QPointF(W - kRight, yOf(a)));
        const QString label = formatAlt(int(a));
        const double w = gridMetrics.horizontalAdvance(label);
        painter.setPen(gridText);
        painter.drawText(QRectF(40 - w, yOf(a) - gridMetrics.height() / 2, w + 1, gridMetrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                         label);
    }
    const double distStep = niceStep(5, maxD - minD);
    for (double d = std::ceil(minD / distStep) * distStep; d <= maxD; d += distStep) {
        painter.setPen(gridPen);
        painter.drawLine(QPointF(xOf(d), kTop), QPointF(xOf(d), H - kBottom));
        const double rounded = std::round(d);
        const QString label = std::abs(d - rounded) < 1e-9 ? QString::number(qint64(rounded)) : QString::number(d, 'f', 1);
        const double w = gridMetrics.horizontalAdvance(label);
        painter.setPen(gridText);
        painter.drawText(QRectF(xOf(d) - w / 2, H - 32, w + 1, gridMetrics.height()), Qt::AlignCenter, label);
    }

    // Field elevation.
    if (m_elevation > 0) {
        const double y = yOf(m_elevation);
        painter.setPen(QPen(profileAlpha(0xFFF59E0B, 0.3), 1));
        drawApproachDashedLine(painter, QPointF(kLeft, y), QPointF(W - kRight, y));
        painter.setFont(profileFont(8, 700, false, 0.5));
        const QFontMetricsF metrics(painter.font());
        const QString label = formatAlt(m_elevation) + QStringLiteral(" ELEV");
        const double tw = metrics.horizontalAdvance(label);
        const double th = metrics.height();
        const QRectF text(W - kRight - 6 - tw, y - 3 - th, tw, th);
        painter.setPen(Qt::NoPen);
        painter.setBrush(profileAlpha(ApproachColors::panel, 0.7));
        painter.drawRoundedRect(text.adjusted(-4, -1, 4, 1), 3, 3);
        painter.setPen(profileAlpha(0xFFFBBF24, 0.7));
        painter.drawText(text, Qt::AlignCenter, label);
    }

    std::vector<QPointF> approach;
    std::vector<QPointF> missed;
    for (const ProfilePoint& p : m_points) {
        (p.isMissed ? missed : approach).push_back(QPointF(xOf(p.distanceNm), yOf(p.altitudeFt)));
    }
    if (approach.size() >= 2) {
        QPainterPath fill;
        fill.moveTo(approach.front());
        for (size_t i = 1; i < approach.size(); ++i) {
            fill.lineTo(approach[i]);
        }
        fill.lineTo(approach.back().x(), kTop + PH);
        fill.lineTo(approach.front().x(), kTop + PH);
        fill.closeSubpath();
        QLinearGradient gradient(QPointF(0, kTop), QPointF(0, H - kBottom));
        gradient.setColorAt(0, profileAlpha(0xFF60A5FA, 0.15));
        gradient.setColorAt(1, profileAlpha(0xFF60A5FA, 0.02));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawPath(fill);
        painter.setBrush(Qt::NoBrush);
        const int n = int(approach.size());
        for (int i = 0; i + 1 < n; ++i) {
            const QColor colour = ApproachColors::gradientAt(ApproachColors::segmentT(i, n));
            painter.setPen(QPen(profileAlpha(colour, 0.2), 6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(approach[i], approach[i + 1]);
            painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(approach[i], approach[i + 1]);
        }
    }
    if (missed.size() >= 2) {
        for (size_t i = 0; i + 1 < missed.size(); ++i) {
            painter.setPen(QPen(profileAlpha(ApproachColors::map, 0.15), 5, Qt::SolidLine, Qt::RoundCap));
            drawApproachDashedLine(painter, missed[i], missed[i + 1]);
            painter.setPen(QPen(QColor::fromRgba(ApproachColors::map), 2, Qt::SolidLine, Qt::RoundCap));
            drawApproachDashedLine(painter, missed[i], missed[i + 1]);
        }
    }
    if (!approach.empty() && !missed.empty()) {
        painter.setPen(QPen(QColor::fromRgba(ApproachColors::map), 2, Qt::SolidLine, Qt::RoundCap));
        drawApproachDashedLine(painter, approach.back(), missed.front());
    }

    // Markers.
    const QFont labelFont = profileFont(9, 700, true);
    const QFont altFont = profileFont(8, 400, true);
    for (const ProfilePoint& p : m_points) {
        const QPointF at(xOf(p.distanceNm), yOf(p.altitudeFt));
        const QColor c = ApproachColors::roleColor(p.role);
        const bool key = ApproachColors::isKeyFix(p.role);
        painter.setPen(Qt::NoPen);
        if (key) {
            painter.setBrush(profileAlpha(c, 0.15));
            painter.drawEllipse(at, 8, 8);
        }
        painter.setBrush(QColor::fromRgba(ApproachColors::panel));
        painter.drawEllipse(at, key ? 5 : 3.5, key ? 5 : 3.5);
        painter.setBrush(c);
        painter.drawEllipse(at, key ? 4 : 2.5, key ? 4 : 2.5);
        if (p.fixId) {
            const QString role = ApproachColors::shortLabel(p.role);
            const QString text = role.isEmpty() ? *p.fixId : *p.fixId + QLatin1Char(' ') + role;
            painter.setFont(labelFont);
            const QFontMetricsF metrics(labelFont);
            const double tw = metrics.horizontalAdvance(text);
            const QRectF box(at.x() - tw / 2, at.y() - 20, tw, metrics.height());
            painter.setBrush(profileAlpha(ApproachColors::panel, 0.85));
            painter.setPen(key ? QPen(profileAlpha(c, 0.3), 0.5) : QPen(Qt::NoPen));
            painter.drawRoundedRect(box.adjusted(-4, -2, 4, 2), 4, 4);
            painter.setPen(key ? c : QColor::fromRgba(ApproachColors::plainLabel));
            painter.drawText(box, Qt::AlignCenter, text);
        }
        if (const std::optional<QString> alt = compactAltLabel(p)) {
            painter.setFont(altFont);
            const QFontMetricsF metrics(altFont);
            const double tw = metrics.horizontalAdvance(*alt);
            painter.setPen(QColor::fromRgba(0xFF94A3B8));
            painter.drawText(QRectF(at.x() - tw / 2, at.y() + 10, tw + 1, metrics.height()), Qt::AlignCenter, *alt);
        }
    }

    // Axis labels.
    painter.setFont(profileFont(9, 500, false, 0.5));
    const QFontMetricsF axisMetrics(painter.font());
    painter.setPen(profileAlpha(m_labelColor, 0.5));
    const double nmWidth = axisMetrics.horizontalAdvance(QStringLiteral("NM"));
    painter.drawText(QRectF(kLeft + PW / 2 - nmWidth / 2, H - 12, nmWidth + 1, axisMetrics.height()), Qt::AlignCenter, QStringLiteral("NM"));
    painter.save();
    painter.translate(10, kTop + PH / 2);
    painter.rotate(-90);
    const double ftWidth = axisMetrics.horizontalAdvance(QStringLiteral("FT MSL"));
    painter.drawText(QRectF(-ftWidth / 2, -axisMetrics.height() / 2, ftWidth + 1, axisMetrics.height()), Qt::AlignCenter,
                     QStringLiteral("FT MSL"));
    painter.restore();
    painter.restore();
}

} // namespace qm
