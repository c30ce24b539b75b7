#pragma once

#include "core/utils/lat_lng.h"
#include "domain/plates/plate_georef.h"
#include "platform/map/image_overlay_layer.h"

#include <QImage>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace qm {

// A rendered plate laid on the map by its georeference. The page is affine in latitude and
// longitude but the map is Mercator, so one image anchored at three corners bends away from the
// chart in the middle of a large plate (several pixels at zoom 12). The image is cut into
// horizontal bands, each an ImageOverlayLayer anchored at its own corners 1, 4 and 3 through the
// georeference, which keeps every point of the plate on its position.
class PlateImageOverlayLayer : public MapLayer {
public:
    static constexpr int kBands = 32;

    PlateImageOverlayLayer(QString key, const QImage& image, const PlateGeoref& georef);

    void paint(QPainter& painter, const MapPaintContext& context) const override;
    int bandCount() const { return int(m_bands.size()); }

private:
    struct Band {
        // The band with a row of its neighbours above and below, so smooth sampling at its
        // edges never reads past the picture (which would leave faint seams).
        std::unique_ptr<ImageOverlayLayer> padded;
        // The band's own corners on the earth: top left, top right, bottom right, bottom left.
        std::array<LatLng, 4> corners;
    };
    std::vector<Band> m_bands;
};

} // namespace qm
