/*
 * Wires two fetchers and a painter to one image cache and passes their signals on to the view. The
 * main fetcher follows the camera; the second gets layers only while a heading is set, and is
 * emptied again when the heading ends.
 */
#include "platform/map/tile_loader.h"

namespace qm {

TileLoader::TileLoader(TileImageCache& cache, TileNetwork& network, Clock& clock, QObject* parent)
    : QObject(parent), m_cache(cache), m_fetcher(cache, network, clock), m_ahead(cache, network, clock),
      m_painter(cache, this, [this] { Q_EMIT compositeReady(); })
{
    TileFetcher::pair(m_fetcher, m_ahead);
    connect(&m_fetcher, &TileFetcher::tileArrived, this, &TileLoader::tileArrived);
    connect(&m_fetcher, &TileFetcher::tileFailed, this, &TileLoader::tileFailed);
    // A tile that fails ahead is asked for again, and reported, once the camera needs it.
    connect(&m_ahead, &TileFetcher::tileArrived, this, &TileLoader::tileArrived);
}

TileLoader::~TileLoader() = default;

void TileLoader::setLayers(const std::vector<std::shared_ptr<TileLayer>>& layers)
{
    m_painter.setLayers(layers);
    m_fetcher.setLayers(layers);
    m_layers = layers;
    if (m_aheadOn) {
        m_ahead.setLayers(layers);
    }
}

void TileLoader::setHeading(const std::optional<MapCamera>& camera)
{
    if (!camera) {
        if (m_aheadOn) {
            m_aheadOn = false;
            m_ahead.setLayers({});
        }
        return;
    }
    if (!m_aheadOn) {
        m_aheadOn = true;
        // While off, the second fetcher is not told of layer changes, so it catches up from
        // m_layers before it gets the camera.
        m_ahead.setLayers(m_layers);
    }
    m_ahead.setCamera(*camera);
}

} // namespace qm
