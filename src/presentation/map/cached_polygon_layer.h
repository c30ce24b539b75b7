#pragma once

#include "platform/map/polygon_layer.h"

#include <functional>
#include <memory>
#include <vector>

namespace qm {

// One polygon layer kept for as long as its input is the very same list: a holder hands in a new
// list whenever the contents change, so identity is enough and a rebuild parses nothing.
template <typename T>
class CachedPolygonLayer {
public:
    using Input = std::shared_ptr<const std::vector<T>>;
    using Builder = std::function<std::vector<MapPolygon>(const std::vector<T>&)>;

    explicit CachedPolygonLayer(Builder builder) : m_builder(std::move(builder)) {}

    // The layer for the input, or none when it gives no polygons.
    std::shared_ptr<PolygonLayer> layerFor(const Input& input, const QString& key)
    {
        if (input && input == m_lastInput && m_layer && m_layer->key() == key) {
            return m_layer;
        }
        m_lastInput = input;
        ++m_builds;
        std::vector<MapPolygon> polygons = input ? m_builder(*input) : std::vector<MapPolygon>{};
        m_layer = polygons.empty() ? nullptr : std::make_shared<PolygonLayer>(key, std::move(polygons));
        return m_layer;
    }

    void clear()
    {
        m_lastInput.reset();
        m_layer.reset();
    }

    // How often the builder ran (tests and the benchmark read it).
    int builds() const { return m_builds; }

private:
    Builder m_builder;
    Input m_lastInput;
    std::shared_ptr<PolygonLayer> m_layer;
    int m_builds = 0;
};

} // namespace qm
