#pragma once

#include "aviation_dataset.h"

#include <QString>

#include <functional>

namespace qm::datapack {

struct PackOptions {
    QString sourcesDir; // the fetch script's cache folder
    QString outputDir;  // the data host's root
    // The region charted to the highest zooms.
    double detailSouth = 36.5, detailNorth = 40.0, detailWest = -123.5, detailEast = -119.5;
    int chartMaxZoom = 9;
    int detailMaxZoom = 11;
    int baseMaxZoom = 10;
    bool charts = true;
    int malformedBound = 100;
};

// Reads the sources into the U.S. dataset; `progress` gets one line per stage.
class PackBuilder {
public:
    using Progress = std::function<void(const QString&)>;

    struct Sources {
        QString apt, nav, fix, awy, metar, states;
        QString coastline, lakes, rivers, urban;
    };
    static Sources sourcePaths(const QString& sourcesDir);

    struct Loaded {
        AviationDataset data;
        QString cycle;
        QString copyright;
    };
    static Loaded load(const Sources& sources, int malformedBound, const Progress& progress);

    // "2013.10" from the source's copyright line ("… data cycle 2013.10, build …").
    static QString cycleOf(const QString& copyright);
};

} // namespace qm::datapack
