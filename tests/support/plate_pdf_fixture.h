#pragma once

#include "domain/plates/plate_georef.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace qm::test {

// Writes a plate PDF with QPdfWriter: pages of pageSize points, each with a red cross (arms of
// armPts) at every mark, marks given as PDF points (x from the left, y up from the bottom).
void writeMarkedPlatePdf(const QString& path, const std::vector<QPointF>& marks, QSizeF pageSize = {612, 792}, int pages = 1,
                         double armPts = 10);
// A hand-written one-page PDF with an exact (fractional) page size and one stroked line.
void writeBarePdf(const QString& path, QSizeF pageSize);
// The centre of the red pixels inside the region, or none when there are none.
std::optional<QPointF> redMarkCentre(const QImage& image, const QRect& region);
// A least-squares affine georeference (PDF point to degrees) fitted to control points.
PlateGeoref fitGeoref(const std::vector<QPointF>& pagePoints, const std::vector<LatLonResult>& positions, QSizeF pageSize);
// The rotated, sheared "truth" the fixtures place their marks on the earth with: about 0.01° per
// 10 points, turned by 12°.
LatLonResult rotatedTruth(QPointF pagePoint);

} // namespace qm::test
