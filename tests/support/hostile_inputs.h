#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// An aviation-data manifest whose one file ("aviation_database") lists `sizeLiteral` as its
// size, written into the JSON text as it stands ("1e300", "9223372036854775808").
QByteArray dataManifestWithFileSize(const QByteArray& sizeLiteral);
// A plates manifest whose one bundle ("CA") lists `sizeLiteral` as its size; the ZIP is
// unchecked (blank digest).
QByteArray platesManifestWithBundleSize(const QByteArray& sizeLiteral);
// A versions list of `entries` versions.
QByteArray versionsListOf(int entries);
// SQL that makes `name` an endless recursive view with these columns (each row the one before
// plus one), for files that claim to be a chart or an aviation database.
QString endlessViewSql(const QString& name, const QStringList& columns);
// A ZIP at path whose one entry "KSFO/bomb.pdf" is `bytes` zeros (a few kilobytes once
// compressed), with an "index.json" naming it.
void writeZeroBombZip(const QString& path, qint64 bytes);

} // namespace qm::test
