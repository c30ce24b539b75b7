#include "presentation/adsb/adsb_radar_layer.h"

#include <QPainter>

#include <cmath>

namespace qm {

namespace {

// NEXRAD intensity colours (ARGB) of levels 2 to 7.
constexpr std::array<std::uint32_t, 8> kRadarLevelArgb = {0, 0, 0xFF02FD02, 0xFFFDF802, 0xFFFD9500, 0xFFFD0000, 0xFFD40000, 0xFFF800FD};

} // namespace

QString AdsbRadarImageCache::keyFor(const FisbNexradBlock& block)
{
    return (block.isConus ? QStringLiteral("c") : QStringLiteral("r")) + QString::number(block.blockNumber);
}

int AdsbRadarImageCache::sync(const std::vector<FisbNexradStoredBlock>& blocks)
{
    QHash<QString, const FisbNexradStoredBlock*> wanted;
    wanted.reserve(static_cast<qsizetype>(blocks.size()));
    for (const FisbNexradStoredBlock& b : blocks) {
        wanted.insert(keyFor(b.block), &b);
    }
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const auto w = wanted.constFind(it.key());
        if (w == wanted.cend() || (*w)->receivedAt != it->receivedAt) {
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    int made = 0;
    for (auto w = wanted.cbegin(); w != wanted.cend(); ++w) {
        if (m_entries.contains(w.key())) {
            continue;
        }
        Entry entry{(*w)->receivedAt, QImage()};
        if (AdsbRadarLayer::drawsSomething((*w)->block)) {
            const auto pixels = AdsbRadarLayer::blockPixels((*w)->block.bins);
            entry.image = QImage(pixels.data(), 32, 4, 32 * 4, QImage::Format_RGBA8888).copy();
            ++made;
        }
        m_entries.insert(w.key(), std::move(entry));
    }
    return made;
}

QImage AdsbRadarImageCache::imageFor(const FisbNexradBlock& block) const
{
    const auto it = m_entries.constFind(keyFor(block));
    return it == m_entries.cend() ? QImage() : it->image;
}

AdsbRadarLayer::AdsbRadarLayer(std::shared_ptr<const std::vector<FisbNexradStoredBlock>> blocks,
                               std::shared_ptr<const AdsbRadarImageCache> images)
    : MapLayer(QStringLiteral("adsb_radar")), m_blocks(std::move(blocks)), m_images(std::move(images))
{
    if (!m_blocks) {
        m_blocks = std::make_shared<const std::vector<FisbNexradStoredBlock>>();
    }
}

std::array<std::uint8_t, 512> AdsbRadarLayer::blockPixels(const std::array<std::uint8_t, 128>& bins)
{
    std::array<std::uint8_t, 512> out{};
    for (std::size_t k = 0; k < bins.size(); ++k) {
        const std::uint8_t level = bins[k];
        if (level < 2 || level > 7) {
            continue;
        }
        const std::uint32_t argb = kRadarLevelArgb[level];
        // Bin k is pixel (k mod 32, k div 32): the same order as the rows of the image.
        std::uint8_t* p = out.data() + k * 4;
        p[0] = static_cast<std::uint8_t>((argb >> 16) & 0xFF);
        p[1] = static_cast<std::uint8_t>((argb >> 8) & 0xFF);
        p[2] = static_cast<std::uint8_t>(argb & 0xFF);
        p[3] = 0xFF;
    }
    return out;
}

bool AdsbRadarLayer::drawsSomething(const FisbNexradBlock& block)
{
    for (std::uint8_t level : block.bins) {
        if (level >= 2 && level <= 7) {
            return true;
        }
    }
    return false;
}

std::vector<AdsbRadarLayer::LonSegment> AdsbRadarLayer::lonSegments(double west, double east)
{
    if (!(east > west)) {
        return {};
    }
    if (east > 180.0) {
        const double split = (180.0 - west) / (east - west);
        return {LonSegment{west, 180.0, 0.0, split}, LonSegment{-180.0, east - 360.0, split, 1.0}};
    }
    return {LonSegment{west, east, 0.0, 1.0}};
}

void AdsbRadarLayer::paint(QPainter& painter, const MapPaintContext& context) const
{
    if (m_blocks->empty() || !m_images) {
        return;
    }
    const MapCamera& camera = context.camera;
    const QRectF view = context.localViewport;
    const double world = camera.worldSize();
    painter.save();
    painter.setOpacity(painter.opacity() * opacity());
    // Nearest neighbour: each bin stays a crisp cell however far the map is zoomed in.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const FisbNexradStoredBlock& stored : *m_blocks) {
        const FisbNexradBlock& block = stored.block;
        const QImage image = m_images->imageFor(block);
        if (image.isNull()) {
            continue;
        }
        for (const LonSegment& segment : lonSegments(block.west, block.east)) {
            const QPointF a = camera.latLngToLocal(LatLng{block.north, segment.west});
            QPointF b = camera.latLngToLocal(LatLng{block.south, segment.east});
            // Both corners on the same copy of the world as the first.
            b.setX(b.x() - std::round((b.x() - a.x()) / world) * world);
            const QRectF target = QRectF(a, b).normalized();
            if (target.right() <= view.left() || target.left() >= view.right() || target.bottom() <= view.top()
                || target.top() >= view.bottom()) {
                continue;
            }
            const QRectF source(segment.srcLeft * image.width(), 0.0, (segment.srcRight - segment.srcLeft) * image.width(),
                                image.height());
            painter.drawImage(target, image, source);
        }
    }
    painter.restore();
}

} // namespace qm
