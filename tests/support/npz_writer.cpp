#include "support/npz_writer.h"

#include <QBuffer>
#include <QStringList>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <cstring>

namespace qm::test {
namespace {

template <typename T>
QByteArray npzRawBytes(const T& value)
{
    QByteArray bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

QByteArray npyEntry(const QString& dtype, const std::vector<qint64>& shape, const QByteArray& data)
{
    QStringList dims;
    for (qint64 d : shape) {
        dims << QString::number(d);
    }
    QString shapeText = u'(' + dims.join(QStringLiteral(", "));
    if (shape.size() == 1) {
        shapeText += u',';
    }
    shapeText += u')';
    QByteArray header = QStringLiteral("{'descr': '%1', 'fortran_order': False, 'shape': %2, }").arg(dtype, shapeText).toLatin1();
    // Padded with blanks so that magic, version, length and header end on a multiple of 64.
    const qsizetype total = 10 + header.size() + 1;
    header += QByteArray((64 - total % 64) % 64, ' ');
    header += '\n';
    QByteArray bytes("\x93NUMPY\x01\x00", 8);
    const auto length = static_cast<std::uint16_t>(header.size());
    bytes += static_cast<char>(length & 0xFF);
    bytes += static_cast<char>(length >> 8);
    bytes += header;
    bytes += data;
    return bytes;
}

} // namespace

void NpzWriter::add(const QString& name, const QString& dtype, const std::vector<qint64>& shape, const QByteArray& data)
{
    remove(name);
    m_entries.emplace_back(name, npyEntry(dtype, shape, data));
}

void NpzWriter::addInt(const QString& name, qint64 value) { add(name, QStringLiteral("<i8"), {}, npzRawBytes(value)); }
void NpzWriter::addInt32(const QString& name, qint32 value) { add(name, QStringLiteral("<i4"), {}, npzRawBytes(value)); }
void NpzWriter::addDouble(const QString& name, double value) { add(name, QStringLiteral("<f8"), {}, npzRawBytes(value)); }

void NpzWriter::addText(const QString& name, const QString& text)
{
    QByteArray data;
    for (char32_t c : text.toUcs4()) {
        data += npzRawBytes(static_cast<std::uint32_t>(c));
    }
    add(name, QStringLiteral("<U%1").arg(text.size()), {}, data);
}

void NpzWriter::addFloats(const QString& name, const std::vector<qint64>& shape, const std::vector<float>& values)
{
    add(name, QStringLiteral("<f4"), shape,
        QByteArray(reinterpret_cast<const char*>(values.data()), static_cast<qsizetype>(values.size() * sizeof(float))));
}

void NpzWriter::addHalfs(const QString& name, const std::vector<qint64>& shape, const std::vector<std::uint16_t>& bits)
{
    add(name, QStringLiteral("<f2"), shape,
        QByteArray(reinterpret_cast<const char*>(bits.data()), static_cast<qsizetype>(bits.size() * sizeof(std::uint16_t))));
}

void NpzWriter::remove(const QString& name)
{
    std::erase_if(m_entries, [&](const auto& e) { return e.first == name; });
}

QByteArray NpzWriter::archive() const
{
    QByteArray archive;
    QBuffer buffer(&archive);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    for (const auto& [name, bytes] : m_entries) {
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(name + QStringLiteral(".npy")), nullptr, 0, 0, 0);
        file.write(bytes);
        file.close();
    }
    zip.close();
    return archive;
}

NpzWriter cloudVisArchive(const CloudVisFields& fields)
{
    const auto cells = static_cast<std::size_t>(fields.nx) * static_cast<std::size_t>(fields.ny);
    std::vector<float> ceiling = fields.ceiling;
    std::vector<float> visibility = fields.visibility;
    if (ceiling.empty()) {
        for (std::size_t i = 0; i < cells; ++i) {
            ceiling.push_back(300.0f + 100.0f * static_cast<float>(i));
        }
    }
    if (visibility.empty()) {
        for (std::size_t i = 0; i < cells; ++i) {
            visibility.push_back(1000.0f + 1000.0f * static_cast<float>(i));
        }
    }
    NpzWriter w;
    w.addInt(QStringLiteral("layout_version"), 1);
    w.addInt(QStringLiteral("forecast_hour"), fields.forecastHour);
    w.addInt(QStringLiteral("nx"), fields.nx);
    w.addInt(QStringLiteral("ny"), fields.ny);
    w.addFloats(QStringLiteral("ceiling_m"), {fields.ny, fields.nx}, ceiling);
    w.addFloats(QStringLiteral("visibility_m"), {fields.ny, fields.nx}, visibility);
    w.addDouble(QStringLiteral("dx"), fields.dx);
    w.addDouble(QStringLiteral("dy"), fields.dy);
    w.addText(QStringLiteral("ref_time"), QStringLiteral("2024-02-29T18:00"));
    w.addDouble(QStringLiteral("lo1"), fields.lo1);
    w.addDouble(QStringLiteral("la1"), fields.la1);
    return w;
}

} // namespace qm::test
