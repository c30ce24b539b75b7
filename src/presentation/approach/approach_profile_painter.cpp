#include "presentation/approach/approach_profile_painter.h"

#include "domain/navigation/navigation_calculations.h"
#include "presentation/approach/approach_colors.h"
#include "presentation/common/label_placer.h"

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

std::optional<ApproachProfilePainter::Frame> ApproachProfilePainter::frame(QSizeF size) const
{
    Frame f{size.width(), size.height(), size.width() - 56, size.height() - 64, 0, 0, 0, 0};
    if (m_points.empty() || f.plotWidth <= 0 || f.plotHeight <= 0) {
        return std::nullopt;
    }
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
    f.minD = minD;
    f.maxD = maxD;
    f.minA = minA;
    f.maxA = maxA;
    return f;
}

std::vector<ApproachProfilePainter::GridText> ApproachProfilePainter::gridTexts(const Frame& f) const
{
    std::vector<GridText> texts;
    const QFontMetricsF metrics(profileFont(9, 400, false));
    const double altStep = niceStep(4, f.maxA - f.minA);
    for (double a = std::ceil(f.minA / altStep) * altStep; a <= f.maxA; a += altStep) {
        const QString label = formatAlt(int(a));
        const double w = metrics.horizontalAdvance(label);
        texts.push_back({label, QRectF(40 - w, f.y(a) - metrics.height() / 2, w + 1, metrics.height())});
    }
    const double distStep = niceStep(5, f.maxD - f.minD);
    for (double d = std::ceil(f.minD / distStep) * distStep; d <= f.maxD; d += distStep) {
        const double rounded = std::round(d);
        const QString label = std::abs(d - rounded) < 1e-9 ? QString::number(qint64(rounded)) : QString::number(d, 'f', 1);
        const double w = metrics.horizontalAdvance(label);
        texts.push_back({label, QRectF(f.x(d) - w / 2, f.height - 32, w + 1, metrics.height())});
    }
    return texts;
}

std::vector<QRectF> ApproachProfilePainter::gridTextBoxes(QSizeF size) const
{
    std::vector<QRectF> boxes;
    if (const std::optional<Frame> f = frame(size)) {
        for (const GridText& grid : gridTexts(*f)) {
            boxes.push_back(grid.box);
        }
    }
    return boxes;
}

std::optional<QRectF> ApproachProfilePainter::elevationBox(const Frame& f) const
{
    if (m_elevation <= 0) {
        return std::nullopt;
    }
    const QFontMetricsF metrics(profileFont(8, 700, false, 0.5));
    const QString label = formatAlt(m_elevation) + QStringLiteral(" ELEV");
    const double tw = metrics.horizontalAdvance(label);
    const double th = metrics.height();
    return QRectF(f.width - kRight - 6 - tw, f.y(m_elevation) - 3 - th, tw, th);
}

std::vector<ApproachProfilePainter::PlacedLabel> ApproachProfilePainter::labels(QSizeF size) const
{
    std::vector<PlacedLabel> placed;
    const std::optional<Frame> f = frame(size);
    if (!f) {
        return placed;
    }
    LabelPlacer placer(QRectF(QPointF(0, 0), size).adjusted(2, 2, -2, -2));
    for (const GridText& grid : gridTexts(*f)) {
        placer.block(grid.box);
    }
    if (const std::optional<QRectF> elevation = elevationBox(*f)) {
        placer.block(elevation->adjusted(-4, -1, 4, 1));
    }
    // The axis names: "NM" under the middle, "FT MSL" up the left edge.
    const QFontMetricsF axis(profileFont(9, 500, false, 0.5));
    const double nmWidth = axis.horizontalAdvance(QStringLiteral("NM"));
    placer.block(QRectF(kLeft + f->plotWidth / 2 - nmWidth / 2, f->height - 12, nmWidth + 1, axis.height()));
    placer.block(QRectF(10 - axis.height() / 2, kTop, axis.height(), f->plotHeight));
    for (const ProfilePoint& p : m_points) {
        const double r = ApproachColors::isKeyFix(p.role) ? 8 : 4;
        placer.block(QRectF(f->x(p.distanceNm) - r, f->y(p.altitudeFt) - r, 2 * r, 2 * r));
    }
    // Key fixes first, each name with its restriction; a name above its fix, the figure below, then
    // the other side, beside, and further off.
    std::vector<const ProfilePoint*> order;
    for (const ProfilePoint& p : m_points) {
        order.push_back(&p);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const ProfilePoint* a, const ProfilePoint* b) { return ApproachColors::isKeyFix(a->role) && !ApproachColors::isKeyFix(b->role); });
    const QFontMetricsF nameMetrics(profileFont(9, 700, true));
    const QFontMetricsF altMetrics(profileFont(8, 400, true));
    const auto candidates = [](QPointF c, QSizeF box, bool aboveFirst) {
        const double w = box.width();
        const double h = box.height();
        const QRectF above(c.x() - w / 2, c.y() - 10 - h, w, h);
        const QRectF below(c.x() - w / 2, c.y() + 9, w, h);
        std::vector<QRectF> list = aboveFirst ? std::vector<QRectF>{above, below} : std::vector<QRectF>{below, above};
        for (const double gap : {10.0, 20.0}) {
            list.push_back(QRectF(c.x() + gap, c.y() - h / 2, w, h));
            list.push_back(QRectF(c.x() - gap - w, c.y() - h / 2, w, h));
        }
        for (const double dy : {h + 2, 2 * h + 4}) {
            list.push_back((aboveFirst ? above : below).translated(0, aboveFirst ? -dy : dy));
            list.push_back((aboveFirst ? below : above).translated(0, aboveFirst ? dy : -dy));
        }
        for (const double dx : {-1.0, 1.0}) {
            list.push_back(above.translated(dx * (w / 2 + 6), 0));
            list.push_back(below.translated(dx * (w / 2 + 6), 0));
        }
        return list;
    };
    for (const ProfilePoint* p : order) {
        const QPointF c(f->x(p->distanceNm), f->y(p->altitudeFt));
        if (p->fixId) {
            const QString role = ApproachColors::shortLabel(p->role);
            const QString text = role.isEmpty() ? *p->fixId : *p->fixId + QLatin1Char(' ') + role;
            const QSizeF box(nameMetrics.horizontalAdvance(text) + 8, nameMetrics.height() + 4);
            if (const std::optional<QRectF> at = placer.place(candidates(c, box, true))) {
                placed.push_back({text, *at, true, p});
            }
        }
        if (const std::optional<QString> alt = compactAltLabel(*p)) {
            const QSizeF box(altMetrics.horizontalAdvance(*alt) + 2, altMetrics.height());
            if (const std::optional<QRectF> at = placer.place(candidates(c, box, false))) {
                placed.push_back({*alt, *at, false, p});
            }
        }
    }
    return placed;
}

void ApproachProfilePainter::paint(QPainter& painter, QSizeF size) const
{
    const std::optional<Frame> f = frame(size);
    if (!f) {
        return;
    }
    const double W = f->width;
    const double H = f->height;
    const double PW = f->plotWidth;
    const double PH = f->plotHeight;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const auto xOf = [&](double d) { return f->x(d); };
    const auto yOf = [&](double a) { return f->y(a); };

    // Grid.
    const QPen gridPen(profileAlpha(0xFF334155, 0.15), 0.5);
    const QColor gridText = profileAlpha(m_labelColor, 0.6);
    const double altStep = niceStep(4, f->maxA - f->minA);
    for (double a = std::ceil(f->minA / altStep) * altStep; a <= f->maxA; a += altStep) {
        painter.setPen(gridPen);
        painter.drawLine(QPointF(kLeft, yOf(a)), QPointF(W - kRight, yOf(a)));
    }
    const double distStep = niceStep(5, f->maxD - f->minD);
    for (double d = std::ceil(f->minD / distStep) * distStep; d <= f->maxD; d += distStep) {
        painter.setPen(gridPen);
        painter.drawLine(QPointF(xOf(d), kTop), QPointF(xOf(d), H - kBottom));
    }
    painter.setFont(profileFont(9, 400, false));
    painter.setPen(gridText);
    for (const GridText& grid : gridTexts(*f)) {
        painter.drawText(grid.box, Qt::AlignCenter, grid.text);
    }

    // Field elevation.
    if (const std::optional<QRectF> text = elevationBox(*f)) {
        const double y = yOf(m_elevation);
        painter.setPen(QPen(profileAlpha(0xFFF59E0B, 0.3), 1));
        drawApproachDashedLine(painter, QPointF(kLeft, y), QPointF(W - kRight, y));
        painter.setFont(profileFont(8, 700, false, 0.5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(profileAlpha(ApproachColors::panel, 0.7));
        painter.drawRoundedRect(text->adjusted(-4, -1, 4, 1), 3, 3);
        painter.setPen(profileAlpha(0xFFFBBF24, 0.7));
        painter.drawText(*text, Qt::AlignCenter, formatAlt(m_elevation) + QStringLiteral(" ELEV"));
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

    // Markers, then the labels over the path.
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
    }
    const QFont labelFont = profileFont(9, 700, true);
    const QFont altFont = profileFont(8, 400, true);
    for (const PlacedLabel& label : labels(size)) {
        if (label.isFix) {
            const QColor c = ApproachColors::roleColor(label.point->role);
            const bool key = ApproachColors::isKeyFix(label.point->role);
            painter.setFont(labelFont);
            painter.setBrush(profileAlpha(ApproachColors::panel, 0.85));
            painter.setPen(key ? QPen(profileAlpha(c, 0.3), 0.5) : QPen(Qt::NoPen));
            painter.drawRoundedRect(label.box, 4, 4);
            painter.setPen(key ? c : QColor::fromRgba(ApproachColors::plainLabel));
            painter.drawText(label.box, Qt::AlignCenter, label.text);
        } else {
            // A faint backing, so that a leg drawn through the figure never crosses its digits.
            painter.setFont(altFont);
            painter.setPen(Qt::NoPen);
            painter.setBrush(profileAlpha(ApproachColors::panel, 0.7));
            painter.drawRoundedRect(label.box, 3, 3);
            painter.setPen(QColor::fromRgba(0xFF94A3B8));
            painter.drawText(label.box, Qt::AlignCenter, label.text);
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
