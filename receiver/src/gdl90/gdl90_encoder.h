#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace qm::receiver {

// One aircraft as a GDL 90 ownship or traffic report carries it.
struct PositionReport {
    std::uint32_t address = 0;       // 24-bit ICAO address
    bool alert = false;              // traffic alert status
    std::optional<double> latitude;  // absent: no valid position (sent as 0, 0 with NIC 0)
    std::optional<double> longitude;
    std::optional<double> pressureAltitudeFt;
    bool airborne = false;
    std::optional<double> groundSpeedKt;
    std::optional<double> verticalSpeedFpm;
    double trackDeg = 0.0;           // true track
    int emitterCategory = 1;         // light
    QString callSign;                // up to 8 characters
    int nic = 8;
    int nacp = 9;
};

struct HeartbeatStatus {
    bool gpsPositionValid = true;
    bool utcOk = true;
    int uplinksLastSecond = 0;
    int basicAndLongLastSecond = 0;
};

// Faults a frame can be sent with, for tests of the far end.
struct FrameFaults {
    bool badCrc = false;     // the check sequence does not match
    bool truncated = false;  // the frame ends half way, without its closing flag
    bool unescaped = false;  // flag and escape bytes inside the frame go out as they are
};

// Writes GDL 90 frames: message id and payload, CRC-CCITT check sequence (low byte first),
// byte-stuffed between flag bytes.
class Gdl90Encoder {
public:
    static constexpr std::uint8_t kHeartbeat = 0x00;
    static constexpr std::uint8_t kUplink = 0x07;
    static constexpr std::uint8_t kOwnship = 0x0A;
    static constexpr std::uint8_t kOwnshipGeometricAltitude = 0x0B;
    static constexpr std::uint8_t kTraffic = 0x14;
    static constexpr std::uint8_t kIdentification = 0x65;

    static std::uint16_t crc(const QByteArray& bytes);
    static QByteArray frame(std::uint8_t messageId, const QByteArray& payload, FrameFaults faults = {});

    // Payloads.
    static QByteArray heartbeat(const QDateTime& utc, const HeartbeatStatus& status);
    static QByteArray positionReport(const PositionReport& report);
    static QByteArray geometricAltitude(double altitudeFt, std::optional<double> verticalFigureOfMeritM);
    static QByteArray identification(std::uint64_t serial, const QString& name, const QString& longName, bool altitudeIsMsl);
};

} // namespace qm::receiver
