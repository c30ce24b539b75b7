#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace qm::datapack {

struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
};

enum class AirportKind { land, seaplaneBase, heliport };
enum class RunwayKind { land, water, helipad };

// One end of a runway as the source gives it: its designation and threshold position.
struct RunwayEnd {
    QString designation;
    GeoPoint position;
};

struct RunwayRecord {
    RunwayKind kind = RunwayKind::land;
    RunwayEnd base;
    std::optional<RunwayEnd> reciprocal; // absent for a helipad
    double widthMeters = 0;
    std::optional<double> helipadLengthMeters;
    std::optional<double> helipadHeading;
    int surfaceCode = 0;
    int edgeLightCode = 0;
};

// The kinds of airport frequencies the source has (its row codes 50 to 56).
enum class FrequencyKind { atis, unicom, clearance, ground, tower, approach, departure };

struct FrequencyRecord {
    FrequencyKind kind = FrequencyKind::atis;
    double megahertz = 0;
    QString name;
};

struct AirportRecord {
    QString id;
    QString name;
    AirportKind kind = AirportKind::land;
    double elevationFeet = 0;
    bool closed = false;
    std::optional<GeoPoint> towerPosition;
    std::vector<RunwayRecord> runways;
    std::vector<FrequencyRecord> frequencies;
    qint64 line = 0; // of its header row, for messages

    bool hasTower() const;
    // The airport reference point the source implies: the middle of its runway ends and helipads.
    std::optional<GeoPoint> position() const;
};

enum class NavaidKind { ndb, vor, localizer, glideSlope, marker, dme };

struct NavaidRecord {
    NavaidKind kind = NavaidKind::vor;
    GeoPoint position;
    double elevationFeet = 0;
    double frequency = 0; // MHz for VHF aids, kHz for NDBs
    double slavedVariation = 0; // degrees, east positive (VORs)
    QString id;
    QString name; // with the source's type suffix ("SAN JOSE VOR-DME")
    qint64 line = 0;
};

struct FixRecord {
    QString id;
    GeoPoint position;
};

struct AirwaySegmentRecord {
    QString from;
    GeoPoint fromPosition;
    QString to;
    GeoPoint toPosition;
    bool high = false;
    int baseHundredsFeet = 0;
    int topHundredsFeet = 0;
    QString name; // one airway ("V334"); the source's joined names are split by the reader
};

// Latitude and longitude within range and not the 0/0 placeholder.
bool plausiblePosition(const GeoPoint& p);

} // namespace qm::datapack
