#pragma once

#include <QByteArray>
#include <QString>

namespace qm::test {

// Crafted inputs that once took a parser seconds, gigabytes or past an integer's range, each
// sized by its caller: the tests build them small, the benchmarks at the size that hurt.

// A flat logbook whose header names "Approach1" `columns` times, then `rows` flights, each with
// one filled approach cell (the second approach column).
QString repeatedApproachColumnsCsv(int columns, int rows);

// A NumPy version 2 file whose header declares `dimensions` dimensions of 1 and one float.
QByteArray manyDimensionsNpy(int dimensions);
// A NumPy version 2 file whose 4-byte header length claims `declaredLength` bytes while only a
// short header follows.
QByteArray hugeHeaderLengthNpy(quint32 declaredLength);
// A stored (uncompressed) npz archive of `entries` one-float arrays named a0, a1, …
QByteArray tinyEntriesNpz(int entries);

// A METAR whose visibility group is `digits` ones followed by "/ASM".
QString longDigitRunMetar(int digits);

// A sealed single-waypoint share token whose note is `noteBytes` ASCII letters, as a hostile
// sender would write it (the encoder cuts long notes).
QString shareTokenWithNote(int noteBytes);

// A GeoJSON polygon with one ring of `vertices` whole-degree positions.
QString ringOfVertices(int vertices);

} // namespace qm::test
