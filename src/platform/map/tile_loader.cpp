#include "platform/map/tile_loader.h"

namespace qm {

TileLoader::TileLoader(TileImageCache& cache, TileNetwork& network, Clock& clock, QObject* parent)
    : QObject(parent), m_cache(cache), m_fetcher(cache, network, clock), m_painter(cache, this, [this] { Q_EMIT compositeReady(); })
{
    connect(&m_fetcher, &TileFetcher::tileArrived, this, &TileLoader::tileArrived);
    connect(&m_fetcher, &TileFetcher::tileFailed, this, &TileLoader::tileFailed);
}

TileLoader::~TileLoader() = default;

void TileLoader::setLayers(const std::vector<std::shared_ptr<TileLayer>>& layers)
{
    m_painter.setLayers(layers);
    m_fetcher.setLayers(layers);
}

} // namespace qm
