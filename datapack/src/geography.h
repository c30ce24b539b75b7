#pragma once

#include "pack_builder.h"
#include "source_records.h"

#include <vector>

namespace qm::datapack {

// The Natural Earth shapes the charts and base tiles are drawn over, read through GDAL.
struct Geography {
    struct Line {
        std::vector<GeoPoint> points;
        double south = 90, north = -90, west = 180, east = -180;

        void extend(const GeoPoint& p);
        bool touches(double s, double n, double w, double e) const { return east >= w && west <= e && north >= s && south <= n; }
    };
    std::vector<Line> coastlines;
    // The land as closed rings cut into small pieces, so that a tile fills only the few pieces
    // over it and not a whole continent; the water is what they leave.
    std::vector<Line> land;
    std::vector<Line> lakes; // outer rings
    std::vector<Line> rivers;
    std::vector<Line> urban; // outer rings
    std::vector<Line> stateLines;

    static Geography load(const PackBuilder::Sources& sources, const PackBuilder::Progress& progress);

    // Joins coastline pieces end to end into closed land rings; a chain that reaches the
    // antimeridian at both ends (Antarctica) is closed round the south pole. `open` counts the
    // chains that close neither way: they are left out, never guessed.
    static std::vector<Line> landRings(const std::vector<Line>& coastlines, int* open = nullptr);
    // The parts of the state outlines that are borders: edges two outlines share, and edges with
    // land (one of `landPieces`) on both sides; the outlines' own shores are left to the coastline.
    static std::vector<Line> borders(const std::vector<Line>& outlines, const std::vector<Line>& landPieces);
    // Whether the point lies on one of the land pieces.
    static bool onLand(const std::vector<Line>& landPieces, const GeoPoint& p);
    // Cuts rings into pieces of at most `maxPoints` points or `minDegrees` across.
    static std::vector<Line> cutPieces(const std::vector<Line>& rings, std::size_t maxPoints = 256, double minDegrees = 0.25);
};

} // namespace qm::datapack
