#pragma once

#include "domain/weather/wind_grid.h"

#include <QPointF>

#include <memory>
#include <random>
#include <vector>

namespace qm {

// The area particles live in, degrees.
struct WindBounds {
    double minLat = 0.0;
    double maxLat = 0.0;
    double minLon = 0.0;
    double maxLon = 0.0;
};

// One particle: its head, age and life in seconds, up to 12 earlier positions (oldest first, x
// longitude and y latitude) and the wind speed at its head at the last step.
struct WindParticle {
    double lat = 0.0;
    double lon = 0.0;
    double age = 0.0;
    double life = 3.0;
    std::vector<QPointF> trail;
    double speedKt = 0.0;
};

// Particles drifting with a wind grid: each lives 3 s, is reborn at a random place of the bounds
// when it dies or leaves them, and keeps a short trail. A new simulator starts its random
// sequence from seed 1, so two made alike move alike.
class WindParticleSimulator {
public:
    static constexpr double kLife = 3.0;
    static constexpr int kTrailLength = 12;
    static constexpr double kMetresPerDegree = 111'320.0;

    WindParticleSimulator(WindBounds bounds, int count, std::shared_ptr<const WindGrid> grid);

    void step(double seconds);
    // Moves one particle; false when it died (too old, no wind there, or out of the bounds).
    bool advect(WindParticle& particle, double seconds);
    void respawn(WindParticle& particle, bool staggerAge = false);

    const std::vector<WindParticle>& particles() const { return m_particles; }
    int count() const { return m_count; }
    const WindBounds& bounds() const { return m_bounds; }
    void setBounds(const WindBounds& bounds) { m_bounds = bounds; }
    double speedFactor() const { return m_speedFactor; }
    void setSpeedFactor(double factor) { m_speedFactor = factor; }

private:
    double draw() { return m_uniform(m_random); }

    std::shared_ptr<const WindGrid> m_grid;
    WindBounds m_bounds;
    int m_count;
    double m_speedFactor = 1.0;
    std::mt19937 m_random{1};
    std::uniform_real_distribution<double> m_uniform{0.0, 1.0};
    std::vector<WindParticle> m_particles;
    // Fewer particles than this a thread are not worth handing over.
    static constexpr std::size_t kParticlesPerRun = 256;
    std::vector<char> m_died; // per particle, at the last step
};

} // namespace qm
