#pragma once

#include "aviation_dataset.h"

#include <QColor>
#include <QHash>
#include <QRectF>
#include <QString>

#include <vector>

namespace qm::datapack {

enum class ChartKind { vfr, ifrLow, ifrHigh };

struct ChartStyle {
    QColor land{0xF1, 0xEE, 0xE4};
    QColor ifrLand{0xFC, 0xFC, 0xFA};
    QColor water{0xA9, 0xCB, 0xE4};
    QColor ifrWater{0xDD, 0xEB, 0xF3};
    QColor coast{0x4F, 0x86, 0xB3};
    QColor urban{0xF5, 0xD9, 0x8A};
    QColor state{0x8A, 0x6A, 0x98};
    QColor towered{0x1A, 0x4A, 0x9A};
    QColor untowered{0x9C, 0x1F, 0x7A};
    QColor victorFaint{0x4F, 0x86, 0xB3, 120};
    QColor victor{0x3C, 0x3C, 0x3C};
    QColor jet{0x1F, 0x5C, 0x40};
    QColor fix{0x3C, 0x3C, 0x3C};
    QColor halo{0xFF, 0xFF, 0xFF, 220};
};

// A mark drawn at a point, in world pixels of the layer's zoom.
struct ChartSymbol {
    enum class Kind { airport, runwayPattern, vor, compassRose, ndb, fix };
    Kind kind = Kind::airport;
    QPointF at;
    QColor colour;
    double radius = 0;
    double rotation = 0;                // the compass rose's magnetic north, degrees east
    const PackAirport* airport = nullptr; // the runways of the pattern
    const PackFix* fix = nullptr;
    QRectF bounds() const { return {at - QPointF(radius + 2, radius + 2), QSizeF(2 * radius + 4, 2 * radius + 4)}; }
};

struct ChartLabel {
    QRectF rect; // world pixels
    QString text; // lines separated by '\n'
    QColor colour;
    int pointSize = 7;
    bool boxed = false;
};

// What one chart shows at one zoom: its symbols and its labels, placed once over the whole
// charted area so that a label crossing a tile edge is the same label in both tiles (drawn
// whole, never twice) and no label covers another label or a symbol.
class ChartLayer {
public:
    ChartLayer(ChartKind kind, const AviationDataset& data, int zoom, const QRectF& area);

    int zoom() const { return m_zoom; }
    // What touches the rectangle (world pixels), in drawing order.
    std::vector<const ChartSymbol*> symbolsIn(const QRectF& r) const;
    std::vector<const ChartLabel*> labelsIn(const QRectF& r) const;
    const std::vector<ChartLabel>& labels() const { return m_labels; }

    static QSizeF labelSize(const QString& text, int pointSize, bool boxed);

private:
    void addSymbols(const AviationDataset& data, const QRectF& area);
    void addLabels(const AviationDataset& data, const QRectF& area);
    bool place(const QPointF& anchor, double clearance, const QString& text, const QColor& colour, bool boxed, bool centred = false);
    bool isFree(const QRectF& r) const;
    void occupy(const QRectF& r);

    ChartKind m_kind;
    int m_zoom;
    std::vector<ChartSymbol> m_symbols;
    std::vector<ChartLabel> m_labels;
    std::vector<QRectF> m_taken;
    QHash<quint64, std::vector<std::uint32_t>> m_takenGrid;
    QHash<quint64, std::vector<std::uint32_t>> m_symbolTiles;
    QHash<quint64, std::vector<std::uint32_t>> m_labelTiles;
};

// Web-Mercator world pixels of 256-pixel tiles.
double worldX(double longitude, int zoom);
double worldY(double latitude, int zoom);
double longitudeOf(double x, int zoom);
double latitudeOf(double y, int zoom);

} // namespace qm::datapack
