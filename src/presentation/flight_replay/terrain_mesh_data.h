#pragma once

#include <QRgb>
#include <QVector3D>

#include <vector>

namespace qm {

// The replay's ground: rows x cols vertices in the local frame, row-major (row 0 the northern
// edge, column 0 the western), one opaque colour per vertex, and two triangles per cell as six
// indices, cells in row-major order. Never changes once built.
struct TerrainMeshData {
    int rows = 0;
    int cols = 0;
    std::vector<QVector3D> vertices;
    std::vector<QRgb> colors;
    std::vector<quint32> indices;
};

} // namespace qm
