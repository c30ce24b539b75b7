#pragma once

#include "domain/plates/plate_georef.h"

#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace qm::test {

// Writes a plate PDF with QPdfWriter: pages of pageSize points, each with a red cross (arms of
// armPts) at every mark, marks given as PDF points (x from the left, y up from the bottom).
inline void writeMarkedPlatePdf(const QString& path, const std::vector<QPointF>& marks, QSizeF pageSize = {612, 792}, int pages = 1,
                         double armPts = 10);
// A hand-written one-page PDF with an exact (fractional) page size and one stroked line.
inline void writeBarePdf(const QString& path, QSizeF pageSize);
// The centre of the red pixels inside the region, or none when there are none.
inline std::optional<QPointF> redMarkCentre(const QImage& image, const QRect& region);
// The largest difference of a colour channel between two images; -1 when their sizes differ.
inline int largestChannelDifference(const QImage& a, const QImage& b);
// The engine places a clipped part's edges with its own rounding: a few levels on some
// antialiased pixels, nothing a reader sees, where a misplaced band would differ by hundreds.
constexpr int kPdfEngineRounding = 3;
// A least-squares affine georeference (PDF point to degrees) fitted to control points.
inline PlateGeoref fitGeoref(const std::vector<QPointF>& pagePoints, const std::vector<LatLonResult>& positions, QSizeF pageSize);
// The rotated, sheared "truth" the fixtures place their marks on the earth with: about 0.01° per
// 10 points, turned by 12°.
inline LatLonResult rotatedTruth(QPointF pagePoint);



inline void writeMarkedPlatePdf(const QString& path, const std::vector<QPointF>& marks, QSizeF pageSize, int pages, double armPts)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(pageSize, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0) {
            writer.newPage();
        }
        painter.fillRect(QRectF(QPointF(0, 0), pageSize), Qt::white);
        painter.setPen(QPen(QColor(0, 0, 0), 1));
        painter.drawRect(QRectF(20, 20, pageSize.width() - 40, pageSize.height() - 40));
        painter.setPen(QPen(QColor(255, 0, 0), 2));
        for (const QPointF& mark : marks) {
            // PDF points grow up from the bottom; the painter's grow down from the top.
            const QPointF at(mark.x(), pageSize.height() - mark.y());
            painter.drawLine(at - QPointF(armPts, 0), at + QPointF(armPts, 0));
            painter.drawLine(at - QPointF(0, armPts), at + QPointF(0, armPts));
        }
    }
}

inline void writeBarePdf(const QString& path, QSizeF pageSize)
{
    const QByteArray content = "0 0 1 RG 4 w 50 50 m 300 300 l S\n";
    QList<QByteArray> objects;
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    objects << "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    objects << QByteArray("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ") + QByteArray::number(pageSize.width()) + " " +
                   QByteArray::number(pageSize.height()) + "] /Contents 4 0 R >>";
    objects << QByteArray("<< /Length ") + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream";
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets) {
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) +
           "\n%%EOF\n";
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(pdf);
    }
}

inline std::optional<QPointF> redMarkCentre(const QImage& image, const QRect& region)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRect area = region.intersected(rgb.rect());
    double sx = 0;
    double sy = 0;
    double n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = line[x];
            // Redness weighs anti-aliased edge pixels by how red they are.
            const double weight = std::max(0, qRed(p) - std::max(qGreen(p), qBlue(p)));
            if (weight > 40) {
                sx += (x + 0.5) * weight;
                sy += (y + 0.5) * weight;
                n += weight;
            }
        }
    }
    if (n == 0) {
        return std::nullopt;
    }
    return QPointF(sx / n, sy / n);
}

inline PlateGeoref fitGeoref(const std::vector<QPointF>& pagePoints, const std::vector<LatLonResult>& positions, QSizeF pageSize)
{
    // Normal equations of value = p·x + q·y + r for longitude and latitude alike.
    double sxx = 0, sxy = 0, sx = 0, syy = 0, sy = 0, n = 0;
    double lx = 0, ly = 0, l1 = 0, tx = 0, ty = 0, t1 = 0;
    for (size_t i = 0; i < pagePoints.size(); ++i) {
        const double x = pagePoints[i].x();
        const double y = pagePoints[i].y();
        sxx += x * x;
        sxy += x * y;
        sx += x;
        syy += y * y;
        sy += y;
        n += 1;
        lx += x * positions[i].lon;
        ly += y * positions[i].lon;
        l1 += positions[i].lon;
        tx += x * positions[i].lat;
        ty += y * positions[i].lat;
        t1 += positions[i].lat;
    }
    const auto solve = [&](double bx, double by, double b1) {
        // Cramer's rule on the 3 × 3 system.
        const double m[3][3] = {{sxx, sxy, sx}, {sxy, syy, sy}, {sx, sy, n}};
        const auto det3 = [](const double a[3][3]) {
            return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                   a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        };
        const double d = det3(m);
        const double b[3] = {bx, by, b1};
        double out[3];
        for (int c = 0; c < 3; ++c) {
            double k[3][3];
            for (int r = 0; r < 3; ++r) {
                for (int j = 0; j < 3; ++j) {
                    k[r][j] = j == c ? b[r] : m[r][j];
                }
            }
            out[c] = det3(k) / d;
        }
        return std::array<double, 3>{out[0], out[1], out[2]};
    };
    const auto lon = solve(lx, ly, l1);
    const auto lat = solve(tx, ty, t1);
    PlateGeoref georef;
    georef.plateId = QStringLiteral("fixture");
    georef.a = lon[0];
    georef.b = lon[1];
    georef.c = lon[2];
    georef.d = lat[0];
    georef.e = lat[1];
    georef.f = lat[2];
    georef.pdfWidthPts = pageSize.width();
    georef.pdfHeightPts = pageSize.height();
    georef.controlPointCount = int(pagePoints.size());
    georef.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    return georef;
}

inline LatLonResult rotatedTruth(QPointF p)
{
    const double theta = 12.0 * M_PI / 180.0;
    const double s = 0.001;
    const double lon = -122.40 + s * (std::cos(theta) * p.x() - std::sin(theta) * p.y()) / std::cos(37.6 * M_PI / 180.0);
    const double lat = 37.60 + s * (std::sin(theta) * p.x() + std::cos(theta) * p.y());
    return {lat, lon};
}

inline int largestChannelDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) {
        return -1;
    }
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int most = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            most = std::max({most, std::abs(qRed(l[x]) - qRed(r[x])), std::abs(qGreen(l[x]) - qGreen(r[x])),
                             std::abs(qBlue(l[x]) - qBlue(r[x]))});
        }
    }
    return most;
}

} // namespace qm::test
