#include "gallery/gallery_approach_plate.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace qm::gallery {
namespace {

constexpr QSizeF kPage(612, 792);
constexpr double kMargin = 18;
// The plan view's box on the page, painter coordinates (y down).
const QRectF kPlanView(kMargin, 132, kPage.width() - 2 * kMargin, 380);
const QRectF kProfileView(kMargin, 520, kPage.width() - 2 * kMargin, 160);
const QRectF kMinimums(kMargin, 688, kPage.width() - 2 * kMargin, kPage.height() - kMargin - 688);

// The plan view's projection: degrees to painter points at a scale that keeps distances true
// at the view's latitude.
struct PlanProjection {
    LatLng centre;
    double pointsPerDegree = 1;
    double cosLat = 1;

    QPointF toPainter(LatLng at) const
    {
        return {kPlanView.center().x() + (at.longitude - centre.longitude) * cosLat * pointsPerDegree,
                kPlanView.center().y() - (at.latitude - centre.latitude) * pointsPerDegree};
    }
};

PlanProjection projectionFor(const std::vector<ApproachPlateFix>& fixes, const ApproachPlateFix& hold)
{
    double south = hold.location.latitude, north = south, west = hold.location.longitude, east = west;
    for (const ApproachPlateFix& fix : fixes) {
        south = std::min(south, fix.location.latitude);
        north = std::max(north, fix.location.latitude);
        west = std::min(west, fix.location.longitude);
        east = std::max(east, fix.location.longitude);
    }
    PlanProjection p;
    p.centre = {(south + north) / 2, (west + east) / 2};
    p.cosLat = std::cos(p.centre.latitude * M_PI / 180.0);
    const double lonSpan = std::max((east - west) * p.cosLat, 1e-3);
    const double latSpan = std::max(north - south, 1e-3);
    // Room round the drawing for the labels.
    p.pointsPerDegree = std::min(kPlanView.width() / lonSpan, kPlanView.height() / latSpan) * 0.72;
    return p;
}

QFont plateFont(double points, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void drawFixSymbol(QPainter& painter, QPointF at)
{
    QPolygonF triangle;
    triangle << at + QPointF(0, -6) << at + QPointF(5.5, 4) << at + QPointF(-5.5, 4);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::black, 1.2));
    painter.drawPolygon(triangle);
}

void drawVorSymbol(QPainter& painter, QPointF at)
{
    QPolygonF hexagon;
    for (int i = 0; i < 6; ++i) {
        const double angle = M_PI / 3 * i;
        hexagon << at + QPointF(7 * std::cos(angle), 7 * std::sin(angle));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1.2));
    painter.drawPolygon(hexagon);
    painter.setBrush(Qt::black);
    painter.drawEllipse(at, 1.5, 1.5);
    // The compass rose a VOR carries on the plate.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(80, 80, 80), 0.6));
    painter.drawEllipse(at, 34, 34);
    for (int deg = 0; deg < 360; deg += 10) {
        const double angle = deg * M_PI / 180.0;
        const double inner = deg % 30 == 0 ? 28 : 31;
        painter.drawLine(at + QPointF(inner * std::sin(angle), -inner * std::cos(angle)),
                         at + QPointF(34 * std::sin(angle), -34 * std::cos(angle)));
    }
}

void drawArrowHead(QPainter& painter, QPointF tip, QPointF from, double size = 8)
{
    const QPointF direction = tip - from;
    const double length = std::hypot(direction.x(), direction.y());
    if (length < 1e-6) {
        return;
    }
    const QPointF unit = direction / length;
    const QPointF normal(-unit.y(), unit.x());
    QPolygonF head;
    head << tip << tip - unit * size + normal * size * 0.4 << tip - unit * size - normal * size * 0.4;
    painter.setBrush(painter.pen().color());
    painter.drawPolygon(head);
}

QString courseText(double degrees)
{
    const int whole = static_cast<int>(std::lround(std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0)));
    return QStringLiteral("%1°").arg(whole == 0 ? 360 : whole, 3, 10, QLatin1Char('0'));
}

void drawBriefingStrip(QPainter& painter, double finalCourseDeg)
{
    const QRectF strip(kMargin, kMargin, kPage.width() - 2 * kMargin, 106);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(strip);
    painter.setFont(plateFont(7));
    painter.drawText(QRectF(strip.left() + 6, strip.top() + 4, 200, 12), QStringLiteral("SAN FRANCISCO, CALIFORNIA"));
    painter.drawText(QRectF(strip.right() - 206, strip.top() + 4, 200, 12), Qt::AlignRight, QStringLiteral("AL-375 (FAA)"));
    painter.setFont(plateFont(13, true));
    painter.drawText(QRectF(strip.left(), strip.top() + 14, strip.width(), 20), Qt::AlignHCenter,
                     QStringLiteral("ILS OR LOC RWY 28R"));
    painter.setFont(plateFont(8, true));
    painter.drawText(QRectF(strip.left(), strip.top() + 34, strip.width(), 14), Qt::AlignHCenter,
                     QStringLiteral("SAN FRANCISCO INTL (SFO)"));

    // The briefing boxes: navaid, course, runway figures.
    const double row = strip.top() + 52;
    const double width = strip.width() / 4;
    const QStringList boxes = {QStringLiteral("LOC/DME I-SFO\n109.55"), QStringLiteral("APP CRS\n") + courseText(finalCourseDeg),
                               QStringLiteral("Rwy Idg 10602\nTDZE 10"), QStringLiteral("Apt Elev 13")};
    painter.setFont(plateFont(8));
    for (int i = 0; i < boxes.size(); ++i) {
        const QRectF box(strip.left() + i * width, row, width, 26);
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, boxes[i]);
    }
    const QRectF frequencies(strip.left(), row + 26, strip.width(), 28);
    painter.drawRect(frequencies);
    painter.setFont(plateFont(7.5));
    painter.drawText(frequencies.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::TextWordWrap,
                     QStringLiteral("ATIS 118.85   NORCAL APP CON 135.65   SAN FRANCISCO TOWER 120.5   GND CON 121.8   CLNC DEL 118.2\n"
                                    "MISSED APPROACH: Climb to 3000 direct OAK VOR/DME and hold."));
}

void drawPlanView(QPainter& painter, const PlanProjection& projection, const std::vector<ApproachPlateFix>& fixes,
                  const ApproachPlateFix& hold, double finalCourseDeg)
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(kPlanView);
    painter.save();
    painter.setClipRect(kPlanView);

    // A coastline of the bay, in the plate's grey, so the drawing reads as a place.
    painter.setPen(QPen(QColor(150, 150, 150), 0.8));
    QPainterPath shore;
    const LatLng runway = fixes.back().location;
    shore.moveTo(projection.toPainter({runway.latitude + 0.12, runway.longitude - 0.02}));
    shore.cubicTo(projection.toPainter({runway.latitude + 0.03, runway.longitude + 0.02}),
                  projection.toPainter({runway.latitude - 0.01, runway.longitude - 0.05}),
                  projection.toPainter({runway.latitude - 0.10, runway.longitude + 0.05}));
    shore.cubicTo(projection.toPainter({runway.latitude - 0.16, runway.longitude + 0.18}),
                  projection.toPainter({runway.latitude - 0.09, runway.longitude + 0.30}),
                  projection.toPainter({runway.latitude + 0.02, runway.longitude + 0.34}));
    painter.drawPath(shore);

    // Spot elevations.
    painter.setFont(plateFont(6.5));
    painter.setPen(QColor(90, 90, 90));
    const std::vector<std::pair<LatLng, QString>> spots = {{{runway.latitude - 0.07, runway.longitude - 0.06}, QStringLiteral("1315")},
                                                           {{runway.latitude + 0.05, runway.longitude + 0.22}, QStringLiteral("1175")},
                                                           {{runway.latitude - 0.14, runway.longitude + 0.30}, QStringLiteral("2165")}};
    for (const auto& [at, text] : spots) {
        const QPointF p = projection.toPainter(at);
        painter.setBrush(QColor(90, 90, 90));
        painter.drawEllipse(p, 1.2, 1.2);
        painter.drawText(p + QPointF(3, 3), text);
    }

    // The runway and the localizer's feather along the final course.
    const QPointF threshold = projection.toPainter(runway);
    const double courseRad = finalCourseDeg * M_PI / 180.0;
    const QPointF along(std::sin(courseRad), -std::cos(courseRad));
    const QPointF across(-along.y(), along.x());
    painter.setPen(QPen(Qt::black, 3));
    painter.drawLine(threshold, threshold + along * 26);
    painter.setPen(QPen(Qt::black, 0.8));
    QPolygonF feather;
    feather << threshold - along * 4 << threshold - along * 70 + across * 7 << threshold - along * 70 - across * 7;
    painter.setBrush(QColor(200, 200, 200));
    painter.drawPolygon(feather);
    painter.drawLine(threshold - along * 4, threshold - along * 70);

    // The approach path, fix by fix, in the flown direction.
    painter.setPen(QPen(Qt::black, 1.8));
    for (std::size_t i = 0; i + 1 < fixes.size(); ++i) {
        const QPointF a = projection.toPainter(fixes[i].location);
        const QPointF b = projection.toPainter(fixes[i + 1].location);
        painter.drawLine(a, b);
        drawArrowHead(painter, (a + b) / 2 + (b - a) * 0.08, a);
    }
    // The missed approach: dashed from the runway to the holding fix, and the hold.
    const QPointF holdAt = projection.toPainter(hold.location);
    painter.setPen(QPen(Qt::black, 1.4, Qt::DashLine));
    painter.drawLine(threshold, holdAt);
    drawArrowHead(painter, holdAt + (threshold - holdAt) * 0.12, threshold);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1.2, Qt::DashLine));
    const QRectF racetrack(holdAt.x() - 4, holdAt.y() - 12, 52, 24);
    painter.drawRoundedRect(racetrack, 12, 12);

    // Fix symbols and labels: name, then the altitude as the plate prints it.
    for (std::size_t i = 0; i + 1 < fixes.size(); ++i) {
        const QPointF at = projection.toPainter(fixes[i].location);
        drawFixSymbol(painter, at);
        painter.setPen(Qt::black);
        painter.setFont(plateFont(7.5, true));
        const QPointF label = at + QPointF(-20, i % 2 == 0 ? 14 : -24);
        painter.drawText(QRectF(label, QSizeF(60, 11)), Qt::AlignLeft, fixes[i].name);
        painter.setFont(plateFont(7));
        painter.drawText(QRectF(label + QPointF(0, 10), QSizeF(60, 11)), Qt::AlignLeft, fixes[i].altitudeText);
    }
    drawVorSymbol(painter, holdAt);
    painter.setPen(Qt::black);
    painter.setFont(plateFont(7.5, true));
    QRectF vorBox(holdAt + QPointF(-52, -52), QSizeF(104, 14));
    painter.setBrush(Qt::white);
    painter.drawRect(vorBox);
    painter.drawText(vorBox, Qt::AlignCenter, QStringLiteral("OAKLAND 116.8 OAK"));
    painter.setFont(plateFont(8, true));
    const QPointF mid = (projection.toPainter(fixes.front().location) + threshold) / 2;
    painter.drawText(QRectF(mid + across * 16 - QPointF(20, 6), QSizeF(40, 12)), Qt::AlignCenter, courseText(finalCourseDeg));
    painter.restore();

    // A scale bar of five nautical miles.
    const double fiveNm = 5.0 / 60.0 * projection.pointsPerDegree;
    const QPointF bar(kPlanView.left() + 10, kPlanView.bottom() - 12);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(bar, bar + QPointF(fiveNm, 0));
    painter.drawLine(bar + QPointF(0, -3), bar + QPointF(0, 3));
    painter.drawLine(bar + QPointF(fiveNm, -3), bar + QPointF(fiveNm, 3));
    painter.setFont(plateFont(6.5));
    painter.drawText(bar + QPointF(fiveNm + 4, 3), QStringLiteral("5 NM"));
}

void drawProfileView(QPainter& painter, const std::vector<ApproachPlateFix>& fixes)
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(kProfileView);
    const QRectF inner = kProfileView.adjusted(30, 20, -40, -26);
    painter.setPen(QPen(Qt::black, 1.2));
    painter.drawLine(inner.bottomLeft() + QPointF(-20, 0), inner.bottomRight() + QPointF(30, 0));
    const int count = static_cast<int>(fixes.size());
    QPolygonF path;
    for (int i = 0; i < count; ++i) {
        const double x = inner.left() + inner.width() * i / std::max(1, count - 1);
        const double y = inner.top() + inner.height() * i / std::max(1, count - 1);
        path << QPointF(x, y);
        painter.setPen(QPen(QColor(110, 110, 110), 0.6, Qt::DotLine));
        painter.drawLine(QPointF(x, y), QPointF(x, inner.bottom()));
        painter.setPen(Qt::black);
        painter.setFont(plateFont(7, true));
        painter.drawText(QRectF(x - 30, inner.bottom() + 4, 60, 10), Qt::AlignHCenter, fixes[i].name);
        painter.setFont(plateFont(7));
        painter.drawText(QRectF(x + 4, y - 14, 60, 10), Qt::AlignLeft, fixes[i].altitudeText);
    }
    painter.setPen(QPen(Qt::black, 1.8));
    painter.drawPolyline(path);
    painter.setFont(plateFont(7));
    // Centred at the top, clear of the first fix's altitude at the left.
    painter.drawText(QRectF(kProfileView.left(), kProfileView.top() + 4, kProfileView.width(), 10), Qt::AlignHCenter,
                     QStringLiteral("GS 3.00°   TCH 59"));
    painter.drawText(QRectF(kProfileView.right() - 160, kProfileView.top() + 4, 150, 10), Qt::AlignRight,
                     QStringLiteral("Missed approach: 3000 OAK"));
}

void drawMinimums(QPainter& painter)
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(kMinimums);
    const QStringList header = {QStringLiteral("CATEGORY"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    const QList<QStringList> rows = {
        {QStringLiteral("S-ILS 28R"), QStringLiteral("210/18   200 (200-½)"), QString(), QString(), QString()},
        {QStringLiteral("S-LOC 28R"), QStringLiteral("540/24   530 (600-½)"), QString(), QStringLiteral("540/40  530 (600-¾)"), QString()},
        {QStringLiteral("CIRCLING"), QStringLiteral("580-1   567 (600-1)"), QString(), QStringLiteral("640-1½  627 (700-1½)"),
         QStringLiteral("660-2")},
    };
    const double rowHeight = kMinimums.height() / 4;
    const double firstColumn = 90;
    const double column = (kMinimums.width() - firstColumn) / 4;
    painter.setFont(plateFont(7.5, true));
    for (int c = 0; c < header.size(); ++c) {
        const QRectF cell(c == 0 ? kMinimums.left() : kMinimums.left() + firstColumn + (c - 1) * column, kMinimums.top(),
                          c == 0 ? firstColumn : column, rowHeight);
        painter.drawRect(cell);
        painter.drawText(cell, Qt::AlignCenter, header[c]);
    }
    painter.setFont(plateFont(7.5));
    for (int r = 0; r < rows.size(); ++r) {
        const double top = kMinimums.top() + (r + 1) * rowHeight;
        painter.drawRect(QRectF(kMinimums.left(), top, firstColumn, rowHeight));
        painter.drawText(QRectF(kMinimums.left() + 4, top, firstColumn - 4, rowHeight), Qt::AlignVCenter, rows[r][0]);
        // A figure given for A stands for the categories up to the next one given.
        int c = 1;
        while (c < 5) {
            int span = 1;
            while (c + span < 5 && rows[r][c + span].isEmpty()) {
                ++span;
            }
            const QRectF cell(kMinimums.left() + firstColumn + (c - 1) * column, top, column * span, rowHeight);
            painter.drawRect(cell);
            painter.drawText(cell, Qt::AlignCenter, rows[r][c]);
            c += span;
        }
    }
}

} // namespace

QPointF ApproachPlate::pagePoint(LatLng at) const
{
    return georef.latLonToPdf(at.latitude, at.longitude).value_or(QPointF());
}

ApproachPlate writeApproachPlatePdf(const QString& path, const std::vector<ApproachPlateFix>& fixes, const ApproachPlateFix& missedHold,
                                    double finalCourseDeg)
{
    const PlanProjection projection = projectionFor(fixes, missedHold);
    {
        QPdfWriter writer(path);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(kPage, QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRectF(QPointF(0, 0), kPage), Qt::white);
        drawBriefingStrip(painter, finalCourseDeg);
        drawPlanView(painter, projection, fixes, missedHold, finalCourseDeg);
        drawProfileView(painter, fixes);
        drawMinimums(painter);
    }

    // The inverse of the plan view's projection, in PDF points (y up from the bottom):
    // longitude = a·x + c, latitude = e·y + f.
    ApproachPlate plate;
    PlateGeoref& g = plate.georef;
    g.plateId = QStringLiteral("gallery-approach");
    const double pointsPerLonDegree = projection.pointsPerDegree * projection.cosLat;
    g.a = 1.0 / pointsPerLonDegree;
    g.b = 0;
    g.c = projection.centre.longitude - kPlanView.center().x() / pointsPerLonDegree;
    g.d = 0;
    g.e = 1.0 / projection.pointsPerDegree;
    g.f = projection.centre.latitude - (kPage.height() - kPlanView.center().y()) / projection.pointsPerDegree;
    g.pdfWidthPts = kPage.width();
    g.pdfHeightPts = kPage.height();
    g.rmsErrorNm = 0.0;
    g.controlPointCount = static_cast<int>(fixes.size());
    g.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    return plate;
}

} // namespace qm::gallery
