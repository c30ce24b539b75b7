/*
 * Moves a set of particles along the wind and replaces those that fail. The constructor places
 * them with staggered ages. After that, step runs advect over them in parallel, marks the failures
 * in m_died and hands those to respawn on the calling thread. The random generator is shared, so
 * the parallel part must not draw from it.
 */
#include "presentation/weather_grids/wind_particle_simulator.h"

#include "core/utils/band_workers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {

WindParticleSimulator::WindParticleSimulator(WindBounds bounds, int count, std::shared_ptr<const WindGrid> grid)
    : m_grid(std::move(grid)), m_bounds(bounds), m_count(count)
{
    m_particles.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        WindParticle particle;
        // One spare slot: advect appends before it erases the oldest, so a trail briefly holds 13
        // points.
        particle.trail.reserve(kTrailLength + 1);
        respawn(particle, true);
        m_particles.push_back(std::move(particle));
    }
}

void WindParticleSimulator::respawn(WindParticle& p, bool staggerAge)
{
    // The draws are taken as latitude, longitude, then age; another order would change the layout
    // the seed gives.
    p.lat = m_bounds.minLat + draw() * (m_bounds.maxLat - m_bounds.minLat);
    p.lon = m_bounds.minLon + draw() * (m_bounds.maxLon - m_bounds.minLon);
    p.life = kLife;
    p.age = staggerAge ? draw() * kLife : 0.0;
    p.trail.clear();
}

bool WindParticleSimulator::advect(WindParticle& p, double seconds)
{
    p.age += seconds;
    if (p.age >= kLife) {
        return false;
    }
    const std::optional<WindSample> sample = m_grid->sampleAt(p.lat, p.lon);
    if (!sample) {
        return false;
    }
    p.speedKt = sample->speedKnots();
    double c = std::cos(p.lat * std::numbers::pi / 180);
    // Keeps the division by c below finite at the poles.
    if (std::abs(c) < 0.000001) {
        c = 0.000001;
    }
    p.trail.emplace_back(p.lon, p.lat);
    if (static_cast<int>(p.trail.size()) > kTrailLength) {
        p.trail.erase(p.trail.begin());
    }
    // With v = 11.132, a factor of 1,000 and 1 s, latitude grows by 0.1 degrees; the same u at
    // latitude 60 adds 0.2 degrees of longitude.
    p.lat += sample->v * m_speedFactor * seconds / kMetresPerDegree;
    p.lon += sample->u * m_speedFactor * seconds / (c * kMetresPerDegree);
    return p.lat >= m_bounds.minLat && p.lat <= m_bounds.maxLat && p.lon >= m_bounds.minLon && p.lon <= m_bounds.maxLon;
}

void WindParticleSimulator::step(double seconds)
{
    // The particles move on the frame's band threads, each run of them on its own: a particle's
    // move reads the grid and writes only that particle. The dead are reborn afterwards, in
    // order, so the random sequence goes to them as it would one particle after another.
    const std::size_t count = m_particles.size();
    m_died.assign(count, 0);
    BandWorkers& workers = BandWorkers::forFrames();
    // 1,000 particles make at most 4 runs; with 3 they cover 0-332, 333-665 and 666-999.
    const int runs = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(workers.threads()), count / kParticlesPerRun + 1));
    workers.run(runs, [&](int run) {
        const std::size_t end = count * static_cast<std::size_t>(run + 1) / static_cast<std::size_t>(runs);
        for (std::size_t i = count * static_cast<std::size_t>(run) / static_cast<std::size_t>(runs); i < end; ++i) {
            m_died[i] = advect(m_particles[i], seconds) ? 0 : 1;
        }
    });
    for (std::size_t i = 0; i < count; ++i) {
        if (m_died[i] != 0) {
            respawn(m_particles[i]);
        }
    }
}

} // namespace qm
