#include "gdl90/gdl90_encoder.h"

#include <QTime>

#include <array>
#include <cmath>

namespace qm::receiver {
namespace {

constexpr std::uint8_t kFlag = 0x7E;
constexpr std::uint8_t kEscape = 0x7D;

std::array<std::uint16_t, 256> makeCrcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        std::uint16_t crc = std::uint16_t(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = std::uint16_t((crc << 1) ^ ((crc & 0x8000) ? 0x1021 : 0));
        table[std::size_t(i)] = crc;
    }
    return table;
}

void put24(QByteArray& out, std::uint32_t value)
{
    out.append(char((value >> 16) & 0xFF));
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
}

// Degrees to the 24-bit two's-complement fraction of a half circle.
std::uint32_t semicircles(double degrees)
{
    const auto v = std::int32_t(std::lround(degrees * (double(1 << 23) / 180.0)));
    return std::uint32_t(v) & 0xFFFFFF;
}

void putText(QByteArray& out, const QString& text, int width)
{
    QByteArray bytes = text.toLatin1().left(width);
    for (char& c : bytes)
        if (c < 0x20 || c > 0x7E)
            c = ' ';
    bytes.append(QByteArray(width - bytes.size(), ' '));
    out.append(bytes);
}

} // namespace

std::uint16_t Gdl90Encoder::crc(const QByteArray& bytes)
{
    static const auto table = makeCrcTable();
    std::uint16_t crc = 0;
    for (const char c : bytes)
        crc = std::uint16_t(table[crc >> 8] ^ std::uint16_t(crc << 8) ^ std::uint8_t(c));
    return crc;
}

QByteArray Gdl90Encoder::frame(std::uint8_t messageId, const QByteArray& payload, FrameFaults faults)
{
    QByteArray clear;
    clear.append(char(messageId));
    clear.append(payload);
    std::uint16_t check = crc(clear);
    if (faults.badCrc)
        check = std::uint16_t(check ^ 0x5A5A);
    clear.append(char(check & 0xFF));
    clear.append(char(check >> 8));

    QByteArray out;
    out.reserve(clear.size() * 2 + 2);
    out.append(char(kFlag));
    for (const char c : clear) {
        const auto b = std::uint8_t(c);
        if (!faults.unescaped && (b == kFlag || b == kEscape)) {
            out.append(char(kEscape));
            out.append(char(b ^ 0x20));
        } else {
            out.append(c);
        }
    }
    if (faults.truncated)
        return out.left(out.size() / 2);
    out.append(char(kFlag));
    return out;
}

QByteArray Gdl90Encoder::heartbeat(const QDateTime& utc, const HeartbeatStatus& status)
{
    const int seconds = utc.toUTC().time().msecsSinceStartOfDay() / 1000;
    std::uint8_t first = 0x01; // UAT initialised
    if (status.gpsPositionValid)
        first |= 0x80;
    std::uint8_t second = status.utcOk ? 0x01 : 0x00;
    if (seconds & 0x10000)
        second |= 0x80;
    const int uplinks = std::min(status.uplinksLastSecond, 31);
    const int basic = std::min(status.basicAndLongLastSecond, 1023);
    QByteArray out;
    out.append(char(first));
    out.append(char(second));
    out.append(char(seconds & 0xFF));
    out.append(char((seconds >> 8) & 0xFF));
    out.append(char((uplinks << 3) | ((basic >> 8) & 0x03)));
    out.append(char(basic & 0xFF));
    return out;
}

QByteArray Gdl90Encoder::positionReport(const PositionReport& r)
{
    QByteArray out;
    // Alert status in the high nibble; address type 0, an ADS-B target with an ICAO address.
    out.append(char(r.alert ? 0x10 : 0x00));
    put24(out, r.address & 0xFFFFFF);
    const bool positioned = r.latitude && r.longitude;
    put24(out, positioned ? semicircles(*r.latitude) : 0);
    put24(out, positioned ? semicircles(*r.longitude) : 0);

    int altitude = 0xFFF;
    if (r.pressureAltitudeFt) {
        const long coded = std::lround((*r.pressureAltitudeFt + 1000.0) / 25.0);
        altitude = int(std::clamp(coded, 0L, 0xFFEL));
    }
    int misc = 0x1; // true track
    if (r.airborne)
        misc |= 0x8;
    out.append(char(altitude >> 4));
    out.append(char(((altitude & 0x0F) << 4) | misc));
    out.append(char(((positioned ? r.nic : 0) << 4) | (positioned ? r.nacp : 0)));

    int horizontal = 0xFFF;
    if (r.groundSpeedKt)
        horizontal = int(std::clamp(std::lround(*r.groundSpeedKt), 0L, 0xFFEL));
    int vertical = 0x800;
    if (r.verticalSpeedFpm)
        vertical = int(std::clamp(std::lround(*r.verticalSpeedFpm / 64.0), -510L, 510L)) & 0xFFF;
    out.append(char(horizontal >> 4));
    out.append(char(((horizontal & 0x0F) << 4) | (vertical >> 8)));
    out.append(char(vertical & 0xFF));

    double track = std::fmod(r.trackDeg, 360.0);
    if (track < 0)
        track += 360.0;
    out.append(char(int(std::lround(track * 256.0 / 360.0)) & 0xFF));
    out.append(char(r.emitterCategory & 0xFF));
    putText(out, r.callSign, 8);
    out.append(char(0x00)); // no emergency
    return out;
}

QByteArray Gdl90Encoder::geometricAltitude(double altitudeFt, std::optional<double> verticalFigureOfMeritM)
{
    const auto coded = std::int16_t(std::clamp(std::lround(altitudeFt / 5.0), -32768L, 32767L));
    const int vfom = verticalFigureOfMeritM ? int(std::clamp(std::lround(*verticalFigureOfMeritM), 0L, 0x7FFEL)) : 0x7FFF;
    QByteArray out;
    out.append(char((std::uint16_t(coded) >> 8) & 0xFF));
    out.append(char(std::uint16_t(coded) & 0xFF));
    out.append(char((vfom >> 8) & 0x7F));
    out.append(char(vfom & 0xFF));
    return out;
}

QByteArray Gdl90Encoder::identification(std::uint64_t serial, const QString& name, const QString& longName, bool altitudeIsMsl)
{
    QByteArray out;
    out.append(char(0x00)); // sub-id: identification
    out.append(char(0x01)); // version
    for (int shift = 56; shift >= 0; shift -= 8)
        out.append(char((serial >> shift) & 0xFF));
    putText(out, name, 8);
    putText(out, longName, 16);
    const std::uint32_t capabilities = altitudeIsMsl ? 0x1u : 0x0u;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((capabilities >> shift) & 0xFF));
    return out;
}

} // namespace qm::receiver
