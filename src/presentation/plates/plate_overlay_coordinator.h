#pragma once

#include "domain/plates/plate_georef.h"

#include <QMatrix4x4>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace qm {

// Carries positions onto the plate viewer's screen: the georeference inverts a position to a page
// point, the page is laid over the whole layout area (y flipped), and the view's pan-and-zoom
// matrix places it. The viewer keeps the view size, matrix and document page size current.
class PlateOverlayCoordinator {
public:
    explicit PlateOverlayCoordinator(PlateGeoref georef, QSizeF viewSize = QSizeF(0, 0)) : m_georef(std::move(georef)), m_viewSize(viewSize) {}

    const PlateGeoref& georef() const { return m_georef; }
    QSizeF viewSize() const { return m_viewSize; }
    void setViewSize(QSizeF size) { m_viewSize = size; }
    const QMatrix4x4& viewerMatrix() const { return m_matrix; }
    void setViewerMatrix(const QMatrix4x4& matrix) { m_matrix = matrix; }
    std::optional<QSizeF> documentPageSize() const { return m_documentPageSize; }
    void setDocumentPageSize(std::optional<QSizeF> size) { m_documentPageSize = size; }

    // The document's first page when known, else the georeference's page size.
    QSizeF pageSize() const;
    QPointF pdfToScreen(double x, double y) const;
    std::optional<QPointF> latLonToScreen(double latitude, double longitude) const;
    // On the view, edges included.
    bool isPositionVisible(double latitude, double longitude) const;
    bool isPositionOnPlate(double latitude, double longitude) const { return m_georef.isPositionOnPlate(latitude, longitude); }
    // Radians from the view's centre; 0 points right, π/2 straight down.
    std::optional<double> directionFromScreenCenter(double latitude, double longitude) const;

private:
    PlateGeoref m_georef;
    QSizeF m_viewSize{0, 0};
    QMatrix4x4 m_matrix;
    std::optional<QSizeF> m_documentPageSize;
};

} // namespace qm
