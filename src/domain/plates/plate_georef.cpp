/*
 * Carries points between a plate's PDF page and the earth with a six-coefficient affine transform,
 * and maps that transform to and from its database row. pdfToLatLon applies it forwards and serves
 * getCenter and getCorners; latLonToPdf solves the same two equations backwards and serves
 * isPositionOnPlate. Only the backward path checks isValid first, since only it divides by the
 * determinant.
 */
#include "domain/plates/plate_georef.h"

#include "core/database/row.h"
#include "core/utils/iso_date_time.h"
#include "core/utils/number_text.h"

#include <cmath>

namespace qm {
namespace {

// The determinant shrinks with the square of the scale. An unrotated page at 0.0001 degrees per
// point both ways has 1e-8 and passes; at 0.00001 it is about 1e-10, right at this bound.
constexpr double kMinDeterminant = 1e-10;

LatLng toLatLng(const LatLonResult& point) { return LatLng{point.lat, point.lon}; }

} // namespace

QString LatLonResult::toString() const
{
    return QStringLiteral("LatLonResult(lat: ") + NumberText::formatReal(lat) + QStringLiteral(", lon: ")
        + NumberText::formatReal(lon) + QLatin1Char(')');
}

PlateGeoref PlateGeoref::fromMap(const Row& row)
{
    // A created_at without a zone designator is taken as local time.
    return PlateGeoref{
        .plateId = row.text(QStringLiteral("plate_id")),
        .a = row.real(QStringLiteral("a")),
        .b = row.real(QStringLiteral("b")),
        .c = row.real(QStringLiteral("c")),
        .d = row.real(QStringLiteral("d")),
        .e = row.real(QStringLiteral("e")),
        .f = row.real(QStringLiteral("f")),
        .pdfWidthPts = row.real(QStringLiteral("pdf_width_pts")),
        .pdfHeightPts = row.real(QStringLiteral("pdf_height_pts")),
        .rmsErrorNm = row.optReal(QStringLiteral("rms_error_nm")),
        .controlPointCount = row.optInt(QStringLiteral("control_point_count")),
        .createdAt = row.time(QStringLiteral("created_at"), IsoDateTime::Zoneless::localTime),
        .source = row.optText(QStringLiteral("source")),
    };
}

Row PlateGeoref::toMap() const
{
    return Row({
        {QStringLiteral("plate_id"), plateId},
        {QStringLiteral("a"), a},
        {QStringLiteral("b"), b},
        {QStringLiteral("c"), c},
        {QStringLiteral("d"), d},
        {QStringLiteral("e"), e},
        {QStringLiteral("f"), f},
        {QStringLiteral("pdf_width_pts"), pdfWidthPts},
        {QStringLiteral("pdf_height_pts"), pdfHeightPts},
        {QStringLiteral("rms_error_nm"), rmsErrorNm},
        {QStringLiteral("control_point_count"), controlPointCount},
        {QStringLiteral("created_at"), IsoDateTime::format(createdAt)},
        {QStringLiteral("source"), source},
    });
}

LatLonResult PlateGeoref::pdfToLatLon(double x, double y) const
{
    // Longitude comes from a, b, c and latitude from d, e, f, although the result lists latitude
    // first.
    return LatLonResult{.lat = d * x + e * y + f, .lon = a * x + b * y + c};
}

bool PlateGeoref::isValid() const
{
    // Written so that a determinant that is not a number fails the test.
    return std::abs(a * e - b * d) > kMinDeterminant;
}

std::optional<QPointF> PlateGeoref::latLonToPdf(double latitude, double longitude) const
{
    if (!isValid()) {
        return std::nullopt;
    }
    // Cramer's rule on the two equations, after c and f are taken off. With a = e = 0.001, b = d =
    // 0, c = -105 and f = 40, the position 40.2, -104.9 gives det = 0.000001, x = 0.001 * 0.1 /
    // det = 100 and y = 0.001 * 0.2 / det = 200.
    const double det = a * e - b * d;
    const double x = (e * (longitude - c) - b * (latitude - f)) / det;
    const double y = (a * (latitude - f) - d * (longitude - c)) / det;
    return QPointF(x, y);
}

bool PlateGeoref::isPositionOnPlate(double latitude, double longitude) const
{
    const std::optional<QPointF> point = latLonToPdf(latitude, longitude);
    // Without an invertible transform no position counts as on the plate.
    if (!point) {
        return false;
    }
    // Comparisons with a coordinate that is not a number are false, so such a point is off.
    return point->x() >= 0.0 && point->x() <= pdfWidthPts && point->y() >= 0.0 && point->y() <= pdfHeightPts;
}

// An affine transform keeps midpoints, so this is also the mean of the four corners' coordinates.
LatLng PlateGeoref::getCenter() const { return toLatLng(pdfToLatLon(pdfWidthPts / 2.0, pdfHeightPts / 2.0)); }

std::array<LatLng, 4> PlateGeoref::getCorners() const
{
    // PDF y grows upwards, so the top corners are the ones with y at the page height. Callers pick
    // corners by index, so the order must hold.
    return {
        toLatLng(pdfToLatLon(0.0, pdfHeightPts)),
        toLatLng(pdfToLatLon(pdfWidthPts, pdfHeightPts)),
        toLatLng(pdfToLatLon(pdfWidthPts, 0.0)),
        toLatLng(pdfToLatLon(0.0, 0.0)),
    };
}

} // namespace qm
