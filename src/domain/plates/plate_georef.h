#pragma once

#include "core/utils/lat_lng.h"

#include <QDateTime>
#include <QPointF>
#include <QString>

#include <array>
#include <optional>

namespace qm {

class Row;

// A point of the page carried to the earth by a plate's georeference.
struct LatLonResult {
    double lat = 0.0;
    double lon = 0.0;

    // "LatLonResult(lat: 40.5, lon: -105.0)".
    QString toString() const;
    bool operator==(const LatLonResult&) const = default;
};

// A plate's affine transform from PDF points (x from the left edge, y up from the bottom edge)
// to geographic degrees:
//   longitude = a·x + b·y + c
//   latitude  = d·x + e·y + f
// with the page size and the quality of the fit it came from.
struct PlateGeoref {
    QString plateId;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
    double e = 0.0;
    double f = 0.0;
    double pdfWidthPts = 0.0;
    double pdfHeightPts = 0.0;
    std::optional<double> rmsErrorNm;
    std::optional<int> controlPointCount;
    QDateTime createdAt;
    std::optional<QString> source;

    // A `plate_georef` row. plate_id and created_at (ISO-8601) must be texts, the coefficients
    // and page size numbers (integers read as reals); rms_error_nm a number or null,
    // control_point_count an integer or null, source a text or null. Throws RowTypeError.
    static PlateGeoref fromMap(const Row& row);
    // The `plate_georef` row, absent values as null.
    Row toMap() const;

    // Forward transform of a page point; computed even for a degenerate transform.
    LatLonResult pdfToLatLon(double x, double y) const;
    // Whether the transform can be inverted: |a·e − b·d| > 1e-10 (a determinant that is not a
    // number is not).
    bool isValid() const;
    // The page point of a position; nullopt when the transform is not valid.
    std::optional<QPointF> latLonToPdf(double latitude, double longitude) const;
    // Whether a position falls on the page, edges included.
    bool isPositionOnPlate(double latitude, double longitude) const;
    // The position of the page centre.
    LatLng getCenter() const;
    // The page corners on the earth: top left, top right, bottom right, bottom left. The map
    // overlay anchors the page image at the first, fourth and third.
    std::array<LatLng, 4> getCorners() const;

    bool operator==(const PlateGeoref&) const = default;
};

} // namespace qm
