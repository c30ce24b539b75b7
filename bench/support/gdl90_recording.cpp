#include "support/gdl90_recording.h"

#include "data/adsb/gdl90_framer.h"

#include <cmath>
#include <random>

namespace qm::bench {

namespace {

struct Target {
    std::uint32_t address;
    double lat, lon, altitude, speed, track, rate;
    QByteArray callsign;
};

void put24(QByteArray& p, int at, std::int32_t value)
{
    p[at] = static_cast<char>((value >> 16) & 0xFF);
    p[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    p[at + 2] = static_cast<char>(value & 0xFF);
}

QByteArray reportPayload(const Target& t)
{
    QByteArray p(27, '\0');
    put24(p, 1, static_cast<std::int32_t>(t.address));
    put24(p, 4, static_cast<std::int32_t>(std::lround(t.lat / (180.0 / 8388608.0))));
    put24(p, 7, static_cast<std::int32_t>(std::lround(t.lon / (180.0 / 8388608.0))));
    const int altCode = static_cast<int>((t.altitude + 1000) / 25);
    p[10] = static_cast<char>(altCode >> 4);
    p[11] = static_cast<char>(((altCode & 0x0F) << 4) | 0x09);
    p[12] = static_cast<char>((8 << 4) | 9);
    const int speed = static_cast<int>(t.speed);
    const int rate = static_cast<int>(t.rate / 64) & 0xFFF;
    p[13] = static_cast<char>(speed >> 4);
    p[14] = static_cast<char>(((speed & 0x0F) << 4) | (rate >> 8));
    p[15] = static_cast<char>(rate & 0xFF);
    p[16] = static_cast<char>(static_cast<int>(t.track / 360.0 * 256) & 0xFF);
    p[17] = 1;
    for (int i = 0; i < 8; ++i) {
        p[18 + i] = i < t.callsign.size() ? t.callsign[i] : ' ';
    }
    return p;
}

} // namespace

Gdl90Recording makeGdl90Recording(int seconds, int targets, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Target> fleet;
    for (int i = 0; i < targets; ++i) {
        fleet.push_back(Target{static_cast<std::uint32_t>(0xA00000 + i * 37), 40.0 + unit(rng), -105.0 + unit(rng),
                               2000 + 10000 * unit(rng), 80 + 300 * unit(rng), 360 * unit(rng),
                               -1000 + 2000 * unit(rng), QByteArray("N") + QByteArray::number(100 + i)});
    }
    Target own{0xABCDEF, 40.5, -104.5, 6500, 120, 90, 0, "N825V"};

    Gdl90Recording rec;
    auto add = [&rec](QByteArray datagram, std::size_t frames) {
        rec.frames += frames;
        rec.bytes += static_cast<std::size_t>(datagram.size());
        rec.datagrams.push_back(std::move(datagram));
    };
    for (int s = 0; s < seconds; ++s) {
        const int t = s % 86400;
        const QByteArray heartbeat = QByteArray::fromRawData("\x81\x41", 2) + QByteArray(1, char(t & 0xFF))
            + QByteArray(1, char((t >> 8) & 0xFF)) + QByteArray::fromRawData("\x08\x02", 2);
        // Heartbeat, ownship and geometric altitude go out together, as most receivers do.
        QByteArray first = Gdl90Framer::frame(0, heartbeat);
        Gdl90Framer::appendFrame(first, 10, reportPayload(own));
        Gdl90Framer::appendFrame(first, 11, QByteArray::fromRawData("\x05\x14\x00\x0A", 4));
        add(std::move(first), 3);
        own.lon += own.speed / 216000.0 / std::cos(own.lat * M_PI / 180.0);

        QByteArray batch;
        int inBatch = 0;
        for (Target& target : fleet) {
            target.lat += std::cos(target.track * M_PI / 180) * target.speed / 216000.0;
            target.lon += std::sin(target.track * M_PI / 180) * target.speed / 216000.0;
            target.altitude += target.rate / 60.0;
            if (unit(rng) < 0.5) {
                add(Gdl90Framer::frame(20, reportPayload(target)), 1); // one report a datagram
            } else {
                Gdl90Framer::appendFrame(batch, 20, reportPayload(target));
                if (++inBatch == 8) {
                    add(std::move(batch), 8);
                    batch.clear();
                    inBatch = 0;
                }
            }
        }
        if (inBatch > 0) {
            add(std::move(batch), static_cast<std::size_t>(inBatch));
        }
    }
    return rec;
}

Gdl90Recording mutateGdl90Recording(const Gdl90Recording& clean, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    auto between = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    QByteArray stream;
    for (const QByteArray& d : clean.datagrams) {
        QByteArray copy = d;
        if (between(0, 3) == 0) {
            for (int e = between(1, 3); e > 0 && !copy.isEmpty(); --e) {
                const int at = between(0, static_cast<int>(copy.size()) - 1);
                switch (between(0, 3)) {
                case 0: copy[at] = static_cast<char>(copy[at] ^ (1 << between(0, 7))); break;
                case 1: copy.insert(at, between(0, 1) ? '\x7E' : '\x7D'); break;
                case 2: copy.remove(at, between(1, 3)); break;
                default: copy[at] = static_cast<char>(between(0, 255)); break;
                }
            }
        }
        if (between(0, 99) == 0) {
            QByteArray noise(between(1, 2000), '\0');
            for (char& c : noise) {
                c = static_cast<char>(between(0, 255));
            }
            copy += noise;
        }
        stream += copy;
    }
    Gdl90Recording out;
    out.frames = clean.frames;
    qsizetype at = 0;
    while (at < stream.size()) {
        const qsizetype size = std::min<qsizetype>(between(1, 1500), stream.size() - at);
        out.datagrams.push_back(stream.mid(at, size));
        out.bytes += static_cast<std::size_t>(size);
        at += size;
    }
    return out;
}

} // namespace qm::bench
