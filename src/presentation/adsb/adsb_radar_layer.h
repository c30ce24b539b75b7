#pragma once

#include "data/adsb/fisb_nexrad_stored_block.h"
#include "platform/map/map_layer.h"

#include <QHash>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qm {

// The block images of the receiver radar, kept across layers: one 32 x 4 image per block key,
// made again only when the block's reception time changes; blocks with nothing to draw (levels
// 0 and 1 only) keep an entry without an image.
class AdsbRadarImageCache {
public:
    // Brings the cache in line with the blocks about to be drawn; returns how many images were made.
    int sync(const std::vector<FisbNexradStoredBlock>& blocks);
    // The image of a block, or a null image.
    QImage imageFor(const FisbNexradBlock& block) const;
    qsizetype size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

    // "c" + number for CONUS blocks, "r" + number for regional ones.
    static QString keyFor(const FisbNexradBlock& block);

private:
    struct Entry {
        QDateTime receivedAt;
        QImage image; // null when the block draws nothing
    };
    QHash<QString, Entry> m_entries;
};

// The receiver's FIS-B NEXRAD blocks on the map: each block's 32 x 4 image stretched over its
// latitude and longitude bounds without smoothing, so radar cells stay crisp; a block reaching
// past 180 degrees east is drawn in two parts. Regional blocks come last in the list, so they lie
// on top. The map shows it at 60 % opacity while its switch is on and there are blocks.
class AdsbRadarLayer : public MapLayer {
public:
    static constexpr double kMapOpacity = 0.6;

    struct LonSegment {
        double west = 0.0;
        double east = 0.0;
        double srcLeft = 0.0;  // fractions of the image width
        double srcRight = 1.0;
        bool operator==(const LonSegment&) const = default;
    };

    // The cache must hold the blocks' images (sync) and outlive the layer's painting.
    AdsbRadarLayer(std::shared_ptr<const std::vector<FisbNexradStoredBlock>> blocks, std::shared_ptr<const AdsbRadarImageCache> images);

    void paint(QPainter& painter, const MapPaintContext& context) const override;

    const std::vector<FisbNexradStoredBlock>& blocks() const { return *m_blocks; }

    // 128 bins to 32 x 4 RGBA pixels (bin k at column k mod 32, row k div 32, row 0 north):
    // levels 0, 1 and anything above 7 stay transparent, painted pixels have alpha 255.
    static std::array<std::uint8_t, 512> blockPixels(const std::array<std::uint8_t, 128>& bins);
    // West to east split at 180 degrees: none when east is not past west, two when east passes 180.
    static std::vector<LonSegment> lonSegments(double west, double east);
    // Whether any bin has level 2 or above.
    static bool drawsSomething(const FisbNexradBlock& block);

private:
    std::shared_ptr<const std::vector<FisbNexradStoredBlock>> m_blocks;
    std::shared_ptr<const AdsbRadarImageCache> m_images;
};

} // namespace qm
