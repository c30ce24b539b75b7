#pragma once

#include "source_records.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm::datapack {

class RowProblems;
class StateLocator;

struct PackRunway {
    QString designation; // "10L/28R", or the helipad's "H1"
    RunwayEnd base;
    std::optional<RunwayEnd> reciprocal;
    int lengthFeet = 0;
    int widthFeet = 0;
    std::optional<QString> surface;
    QString edgeLights;
    int baseTrueHeading = 0;
    std::optional<int> reciprocalTrueHeading;
    bool hard = false; // paved: drawn with the runway pattern on the chart
};

struct PackFrequency {
    QString type; // "ATIS", "CTAF", "UNICOM", "CLNC", "GND", "TWR", "APP", "DEP", "AWOS", "ASOS"
    double megahertz = 0;
    QString name;
};

struct PackAirport {
    QString id;
    std::optional<QString> icaoId;
    QString name;
    QString state;
    GeoPoint position;
    double elevationFeet = 0;
    QString facilityType; // "AIRPORT", "SEAPLANE BASE", "HELIPORT"
    bool tower = false;
    bool closed = false;
    std::optional<QString> magneticVariation; // "17E"
    std::optional<double> unicom;
    std::optional<double> ctaf;
    std::vector<PackRunway> runways;
    std::vector<PackFrequency> frequencies;
};

struct PackNavaid {
    QString id;
    QString name;
    QString type; // "VOR", "VOR-DME", "VORTAC", "TACAN", "NDB", "NDB-DME", "DME"
    GeoPoint position;
    double frequency = 0;
    std::optional<QString> channel;
    double elevationFeet = 0;
    std::optional<QString> magneticVariation;
    std::optional<double> variationDegrees; // east positive, for the compass roses
    QString state;
};

struct PackFix {
    QString id;
    GeoPoint position;
    QString state;
};

// One fix of an airway in order; the altitudes are those of the segment to the next fix.
struct PackAirwayPoint {
    QString fixId;
    GeoPoint position;
    std::optional<int> minimumAltitude;
    std::optional<int> maximumAltitude;
};

// An airway's connected run of fixes. An airway whose source segments leave gaps has more than
// one piece.
struct PackAirway {
    QString id;
    QString type; // "VICTOR", "JET", "RNAV"
    int piece = 0;
    std::vector<PackAirwayPoint> points;
};

struct AviationDataset {
    std::vector<PackAirport> airports;
    std::vector<PackNavaid> navaids;
    std::vector<PackFix> fixes;
    std::vector<PackAirway> airways;
    std::vector<QString> weatherStations;
};

// The U.S. selection of the worldwide source rows, with what the source lacks derived: the state
// from the outlines, the variation from the nearest VOR, lengths and headings from the ends.
class AviationAssembler {
public:
    struct Sources {
        std::vector<AirportRecord> airports;
        std::vector<NavaidRecord> navaids;
        std::vector<FixRecord> fixes;
        std::vector<AirwaySegmentRecord> airways;
        std::vector<QString> weatherStations;
    };

    static AviationDataset assemble(const Sources& sources, const StateLocator& states, RowProblems& problems);

    // The U.S. state of a point: inside an outline, or within a few miles of one (coastal
    // seaplane bases, airports on fill) unless the identifier is a foreign ICAO code.
    static std::optional<QString> usState(const StateLocator& states, const GeoPoint& p, const QString& id);

    // TACAN channel of a VHF frequency in MHz ("17X" for 108.00, "59Y" for 112.25).
    static std::optional<QString> tacanChannel(double megahertz);
    // "17E", "5W" from degrees east positive.
    static QString variationText(double degrees);
};

} // namespace qm::datapack
