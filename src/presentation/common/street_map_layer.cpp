#include "presentation/common/street_map_layer.h"

namespace qm {

std::shared_ptr<TileLayer> streetMapLayer(const Endpoints& endpoints)
{
    // The tile service asks for an identifying user agent; failed tiles stay blank without a
    // report, so an offline machine shows the plain background quietly.
    TileLayerOptions options;
    options.maxNativeZoom = 19;
    options.timeoutMs = 6000;
    options.reportErrors = false;
    options.headers = {{"User-Agent", "Quillmarsh (com.quillmarsh.quillmarsh)"}};
    return TileLayer::fromUrlTemplate(QString(), endpoints.streetMapTiles, options);
}

} // namespace qm
