#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace qm::test {

// Writes small NumPy .npz archives (stored, uncompressed, as numpy.savez does) for the grid
// decoders' tests and benchmarks.
class NpzWriter {
public:
    // One .npy entry with a version 1 header; shape empty for a scalar.
    void add(const QString& name, const QString& dtype, const std::vector<qint64>& shape, const QByteArray& data);
    void addInt(const QString& name, qint64 value);   // "<i8" scalar
    void addInt32(const QString& name, qint32 value); // "<i4" scalar
    void addDouble(const QString& name, double value); // "<f8" scalar
    void addText(const QString& name, const QString& text); // "<U" scalar
    void addFloats(const QString& name, const std::vector<qint64>& shape, const std::vector<float>& values); // "<f4"
    void addHalfs(const QString& name, const std::vector<qint64>& shape, const std::vector<std::uint16_t>& bits); // "<f2"
    void remove(const QString& name);

    QByteArray archive() const;

private:
    std::vector<std::pair<QString, QByteArray>> m_entries;
};

// The entries of a valid cloud/visibility archive; change or remove some before writing.
struct CloudVisFields {
    int forecastHour = 6;
    int nx = 4;
    int ny = 3;
    double lo1 = -100.0;
    double la1 = 40.0;
    double dx = 0.5;
    double dy = 0.5;
    // ny x nx each; filled with ramps when empty.
    std::vector<float> ceiling;
    std::vector<float> visibility;
};
NpzWriter cloudVisArchive(const CloudVisFields& fields);

} // namespace qm::test
