#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace qm::bench {

// How many records the generated FBO directory holds.
struct FboDirectorySize {
    int airports = 20'000;  // airport identifiers that FBOs are spread over
    int fbos = 6'000;
    int prices = 30'000;
    int overrides = 3'000;
    bool indexes = true;    // fbos(airport_id), fuel_prices(fbo_id), fuel_price_overrides(fbo_id)

    static FboDirectorySize realistic() { return {}; }
};

// Builds, at `path`, an "fbo.db" with `fbos`, `fuel_prices` (100LL, JET-A and MOGAS at self- and
// full-serve, dated) and `fuel_price_overrides` (a tenth unavailable, a third older than the
// baseline). The same size and seed give the same file; answers the airport identifiers that
// have FBOs. Throws DatabaseError when the file cannot be written.
QStringList generateFboDirectory(const QString& path, const FboDirectorySize& size, std::uint64_t seed = 1);

} // namespace qm::bench
